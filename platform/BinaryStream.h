#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QFile;

namespace platform {

// A positioned byte stream over a file or an in-memory buffer, with integer reads and writes in a chosen byte
// order (little-endian by default). File reads go through a read-ahead buffer so that many small reads (zip
// headers, four bytes at a time) do not each cost a system call. Reads past the end return fewer bytes and set
// EOF; integer reads past the end return 0. Used from one thread at a time.
class BinaryStream
{
public:
    // Over a copy of the given bytes; writes grow the buffer.
    explicit BinaryStream(const QByteArray &bytes = {});
    ~BinaryStream();
    BinaryStream(const BinaryStream &) = delete;
    BinaryStream &operator=(const BinaryStream &) = delete;

    // Opens a file; nullptr when it cannot be opened. Create truncates or makes the file.
    static std::unique_ptr<BinaryStream> Open(const QString &path, bool writable = false);
    static std::unique_ptr<BinaryStream> Create(const QString &path);

    bool LittleEndian() const { return m_littleEndian; }
    void SetLittleEndian(bool little) { m_littleEndian = little; }

    int64_t Position() const { return m_pos; }
    void SetPosition(int64_t pos);
    int64_t Length() const;
    void SetLength(int64_t length);
    // EOF is a C macro, hence the name.
    bool AtEOF() const { return m_eof || m_pos >= Length(); }
    bool IsFile() const { return m_file != nullptr; }
    // True once a write could not be completed (disk full, read-only stream).
    bool WriteError() const { return m_writeError; }
    // The errno of the first write that failed (ENOSPC for a full disk); 0 when none failed or none was given.
    int WriteErrno() const { return m_writeErrno; }

    QByteArray Read(int64_t count);
    uint8_t ReadUInt8();
    uint16_t ReadUInt16();
    uint32_t ReadUInt32();
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

    bool Write(const QByteArray &bytes);
    bool WriteUInt8(uint8_t value);
    bool WriteUInt16(uint16_t value);
    bool WriteUInt32(uint32_t value);

    void Flush();
    void Close();
    // The bytes of a buffer stream (empty for a file stream).
    QByteArray Data() const { return m_buffer; }

private:
    BinaryStream(std::unique_ptr<QFile> file, bool writable);
    void noteWriteFailure(int error);
    uint64_t readInteger(int width);
    bool writeInteger(uint64_t value, int width);

    std::unique_ptr<QFile> m_file;
    bool m_writable = true;
    QByteArray m_buffer;          // whole content for a buffer stream
    QByteArray m_cache;           // read-ahead of a file stream
    int64_t m_cacheStart = 0;
    int64_t m_pos = 0;
    bool m_littleEndian = true;
    bool m_eof = false;
    int m_writeErrno = 0;
    bool m_writeError = false;
};

} // namespace platform
