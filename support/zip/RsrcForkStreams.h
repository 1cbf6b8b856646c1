#pragma once

#include "SeqDataStreams.h"

#include <platform/FolderItem.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

// Linux keeps no resource forks or Finder information, so they live in an AppleDouble sidecar "._name"
// beside the file (magic 00 05 16 07; entry 9 the Finder information, entry 2 the fork), the form a Mac
// writes on volumes without forks. A sidecar exists only while the fork or the Finder information is not
// empty, and a "._name" that is not AppleDouble (a link included), or larger than the fork limit
// (ZipConfig::MaxResourceForkBytes) allows, is never read or overwritten.
namespace MacSidecar {

enum class State { Absent, AppleDouble, Foreign };

struct Contents
{
    QByteArray finderInfo = QByteArray(32, '\0'); // 16 bytes Finder information, 16 extended
    QByteArray fork;
};

QString PathFor(const QString &filePath);
State Read(const QString &filePath, Contents &contents);
// Writes (or, when both parts are empty, removes) the sidecar through a temporary file; false for a
// foreign "._name" or a failed write.
bool Write(const QString &filePath, const Contents &contents);
// Replaces the Finder information, keeping the fork.
bool SetFinderInfo(const QString &filePath, const QByteArray &finderInfo);
// An AppleDouble image of the two parts.
QByteArray Encode(const Contents &contents);

} // namespace MacSidecar

// Reads the resource fork of a file from its sidecar; a file without one has an empty fork.
class RsrcForkReader : public SeqDataInputStream
{
public:
    explicit RsrcForkReader(const platform::FolderItem &f) : m_f(f) {}
    ~RsrcForkReader() override { RsrcForkReader::Close(); }

    void ClearError() override { m_errCode = 0; }
    void Close() override { m_open = false; }
    bool AtEOF() override { return m_bytesRead >= m_length || !m_open; }
    void GetErrorDescription(int32_t &code, QString &text) override;
    bool HadError() override { return m_errCode != 0; }
    bool Open() override;
    QByteArray Read(int32_t count) override;
    bool Skip(uint64_t count) override;

private:
    platform::FolderItem m_f;
    QByteArray m_fork;
    int32_t m_bytesRead = 0;
    int32_t m_errCode = 0;
    int32_t m_length = 0;
    bool m_open = false;
};

// Writes the resource fork of a file into its sidecar when closed; Open empties the fork. The fork is held in
// memory until then, so it may not grow beyond ZipConfig::MaxResourceForkBytes.
class RsrcForkWriter : public SeqDataOutputStream
{
public:
    explicit RsrcForkWriter(const platform::FolderItem &f) : m_f(f) {}
    ~RsrcForkWriter() override { RsrcForkWriter::Close(); }

    void ClearError() override { m_errCode = 0; }
    bool Close() override;
    bool Flush() override;
    void GetErrorDescription(int32_t &code, QString &text) override;
    bool Open() override;
    bool Skip(uint64_t count) override;
    bool Write(const QByteArray &data) override;
    void PreAllocate(uint64_t) override {}
    // Whether a Close wrote or removed the sidecar.
    bool Touched() const { return m_touched; }

    static constexpr int32_t kForeignSidecar = -54; // the "._name" is not ours to overwrite
    static constexpr int32_t kWriteFailed = -36;
    static constexpr int32_t kTooLarge = -34; // beyond ZipConfig::MaxResourceForkBytes: kept in memory until Close

private:
    platform::FolderItem m_f;
    QByteArray m_fork;
    int64_t m_pos = 0;
    int32_t m_errCode = 0;
    bool m_open = false;
    bool m_touched = false;
};
