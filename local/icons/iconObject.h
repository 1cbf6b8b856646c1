#pragma once

#include <platform/ui/Picture.h>

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace platform {
class BinaryStream;
}

namespace local {

using PicturePtr = std::shared_ptr<platform::Picture>;

// One icon: up to eight square pictures, one per standard size, read from and written to .icns and .ico files.
// Pictures handed out are the stored ones, not copies. Failures land in Error/ErrorMessage and on the console;
// nothing throws or shows a dialog.
class iconObject
{
public:
    // Slot sizes in pixels.
    enum : int { kTiny = 12, kSmall = 16, kWindowsToolBar = 24, kLarge = 32, kHuge = 48, kThumbnail = 128,
                 kHiRes256 = 256, kHiRes512 = 512 };
    // Formats as FileFormat counts them.
    enum : int { kNoFormat = 0, kICNS = 1, kICO = 2, kICNSCompleteOnly = 3 };
    // ICO files over this size are refused as damaged: a favicon chooser has no use for more.
    static constexpr qint64 kMaxIcoBytes = 4 * 1024 * 1024;
    // Widest or tallest ICO entry read.
    static constexpr int kMaxEntrySide = 1024;

    iconObject();
    // Reads the file when a path is given (OpenAsIcon).
    explicit iconObject(const QString &file);
    virtual ~iconObject() = default;

    bool Error = false;
    QString ErrorMessage;
    QString ErrorCause; // a failed write's cause alone ("the disk is full"), for a message that names the file

    int FileFormat = kNoFormat;

    // Hooks for compressed image data. Both start as a PNG codec; clear them to get the bare behaviour
    // (no picture from ReadAlphaData, empty data from GetAlphaData).
    std::function<PicturePtr(const QByteArray &data)> ReadAlphaData;
    std::function<QByteArray(int format, const platform::Picture &picture)> GetAlphaData;

    // Where console lines go (standard error unless a test listens).
    static void SetConsole(std::function<void(const QString &)> sink);

    PicturePtr Tiny() { return RetrieveData(kTiny); }
    PicturePtr WindowsToolBar() { return RetrieveData(kWindowsToolBar); }
    PicturePtr Thumbnail() { return RetrieveData(kThumbnail); }
    PicturePtr Small() { return RetrieveData(kSmall); }
    PicturePtr HiRes256() { return RetrieveData(kHiRes256); }
    PicturePtr HiRes512() { return RetrieveData(kHiRes512); }
    PicturePtr Large() { return RetrieveData(kLarge); }
    PicturePtr Huge() { return RetrieveData(kHuge); }
    void SetTiny(PicturePtr p) { StoreData(kTiny, std::move(p)); }
    void SetWindowsToolBar(PicturePtr p) { StoreData(kWindowsToolBar, std::move(p)); }
    void SetThumbnail(PicturePtr p) { StoreData(kThumbnail, std::move(p)); }
    void SetSmall(PicturePtr p) { StoreData(kSmall, std::move(p)); }
    void SetHiRes256(PicturePtr p) { StoreData(kHiRes256, std::move(p)); }
    void SetHiRes512(PicturePtr p) { StoreData(kHiRes512, std::move(p)); }
    void SetLarge(PicturePtr p) { StoreData(kLarge, std::move(p)); }
    void SetHuge(PicturePtr p) { StoreData(kHuge, std::move(p)); }

    virtual PicturePtr BestIcon(int size);
    // Reads a file, or the given bytes when file is empty.
    virtual void OpenAsIcon(const QString &file, const QByteArray &block = {});
    virtual void SaveAsIcon(const QString &file, int kind);
    // The bytes SaveAsIcon writes, for a caller that writes them itself; empty, with Error set, for an unknown format.
    QByteArray IconData(int kind);
    virtual PicturePtr Operator_Convert();
    // Loading from system icon sources does not exist on this platform: these only empty the object.
    virtual void SetImageFromIcon(const QString &, const QString &) { Reset(); }
    virtual void SetImageFromFile(const QString &file)
    {
        if (!file.isEmpty())
            Reset();
    }
    virtual void SetImageFromDLL(const QString &, int) { Reset(); }
    void addHICON(int) {}
    static void DrawFileIcon(platform::Graphics &, const QString &, int, int, int, int, int) {}
    static void DrawStandardIcon(platform::Graphics &, int, int, int, int) {}

    // Element decoders, also used by the lazy decoding of raw records.
    PicturePtr read32BitIcon(platform::BinaryStream &stream, int size, qint64 length);
    static PicturePtr read8bitMask(platform::BinaryStream &stream, int size, qint64 length);

protected:
    virtual PicturePtr RetrieveData(int size);
    virtual void StoreData(int size, int format, int depth, int type, const QByteArray &data);
    virtual void Reset();
    virtual void StoreData(int size, PicturePtr picture);

private:
    struct Empty {};
    using Value = std::variant<Empty, PicturePtr, QByteArray>;

    PicturePtr AlphaDataOpen(const QByteArray &data);
    QByteArray AlphaDataSave(int format, const platform::Picture &picture);
    void readICNS(platform::BinaryStream &stream);
    bool processICO(platform::BinaryStream &stream);
    void writeICNS(platform::BinaryStream &out);
    void writeICO(platform::BinaryStream &out);
    void write32BitICNSicon(const platform::Picture &image, platform::BinaryStream &stream, int mode);
    static void write8BitICNSmask(const platform::Picture &image, platform::BinaryStream &stream);
    static int calculate1BitMaskSize(const platform::Picture &image);
    static void console(const QString &line);

    std::map<int, Value> DataStorage;
};

// Fits a picture into a size × size square, proportions kept and centred; the margins are transparent when
// the picture has a mask. The given picture is left as it was.
PicturePtr MakeCorrectSize(platform::Picture &picture, int size);

// The PNG codec the hooks start with: a picture with its alpha as mask, and back. A PNG that declares a side
// over iconObject::kMaxEntrySide gives no picture (an icon needs none so big).
PicturePtr PictureFromPNG(const QByteArray &data);
// The width and height a PNG stream's header declares, read without decoding; an invalid size when the header is
// not there.
QSize DeclaredPNGSize(const QByteArray &data);
QByteArray PNGFromPicture(const platform::Picture &picture);

} // namespace local
