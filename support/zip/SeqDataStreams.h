#pragma once

#include "VimtFolderItem.h"

#include <platform/BinaryStream.h>
#include <platform/FolderItem.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

// The sequential streams through which the zip classes read an item's bytes when storing and write an
// entry's bytes when extracting. I/O failures are reported by results and the recorded error, never raised;
// a call that needs an open stream on a closed one raises platform::RuntimeException.
class SeqDataInputStream
{
public:
    virtual ~SeqDataInputStream() = default;
    virtual void ClearError() = 0;
    virtual void Close() = 0;
    virtual bool AtEOF() = 0; // EOF is a C macro
    virtual void GetErrorDescription(int32_t &code, QString &text) = 0;
    virtual bool HadError() = 0;
    virtual bool Open() = 0;
    virtual QByteArray Read(int32_t count) = 0;
    virtual bool Skip(uint64_t count) = 0;
};

class SeqDataOutputStream
{
public:
    virtual ~SeqDataOutputStream() = default;
    virtual void ClearError() = 0;
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    virtual void GetErrorDescription(int32_t &code, QString &text) = 0;
    virtual bool Open() = 0;
    virtual bool Skip(uint64_t count) = 0;
    virtual bool Write(const QByteArray &data) = 0;
    virtual void PreAllocate(uint64_t size) = 0;
};

// Reads the data fork of a file; bs is public so that a caller may hand the open stream on.
class FileReader : public SeqDataInputStream
{
public:
    explicit FileReader(const platform::FolderItem &f) : m_f(f) {}
    ~FileReader() override { FileReader::Close(); }

    void ClearError() override { m_error = false; }
    void Close() override;
    bool AtEOF() override { return !bs || bs->AtEOF(); }
    void GetErrorDescription(int32_t &code, QString &text) override;
    bool HadError() override { return m_error; }
    bool Open() override;
    QByteArray Read(int32_t count) override;
    bool Skip(uint64_t count) override;

    std::unique_ptr<platform::BinaryStream> bs;

protected:
    FileReader() = default;
    bool m_error = false;
    platform::FolderItem m_f;
};

// Writes the data fork of a file. Every write is checked, so a full disk is reported at the write that
// hits it; the file is opened without following a symbolic link at its name.
class FileWriter : public SeqDataOutputStream
{
public:
    explicit FileWriter(const platform::FolderItem &f) : m_f(f) {}
    // Over a new, empty file already open for writing as fd; the writer owns the descriptor.
    FileWriter(int fd, const platform::FolderItem &f) : m_fd(fd), m_f(f) {}
    ~FileWriter() override { FileWriter::Close(); }

    void ClearError() override
    {
        m_error = false;
        m_errno = 0;
    }
    bool Close() override;
    bool Flush() override;
    void GetErrorDescription(int32_t &code, QString &text) override;
    bool Open() override;
    bool Skip(uint64_t count) override;
    bool Write(const QByteArray &data) override;
    // Records the announced size and reserves nothing: a size declared by an archive is only a hint, so it
    // makes no file longer than the bytes written.
    void PreAllocate(uint64_t size) override;

    uint64_t Written() const { return m_written; }
    // Sets the file's mode and modification time (seconds since 1970) through the descriptor when it closes.
    void SetOnClose(mode_t mode, std::optional<int64_t> modificationTime)
    {
        m_closeMode = mode;
        m_closeTime = modificationTime;
    }

private:
    int64_t fileLength() const;
    // Marks the stream failed, keeping the first failure's errno for the message.
    void noteError();
    int m_fd = -1;
    int m_errno = 0;
    uint64_t m_length = 0; // the file's length as this writer left it
    bool m_error = false;
    platform::FolderItem m_f;
    uint64_t m_written = 0;
    uint64_t m_filePos = 0; // where the descriptor stands
    int64_t m_preAllocated = 0;
    std::optional<mode_t> m_closeMode;
    std::optional<int64_t> m_closeTime;
};

// A FileReader over bytes in memory, open from construction.
class StringReader : public FileReader
{
public:
    explicit StringReader(const QByteArray &data);
    bool Open() override;
};

// Collects written bytes in a growing buffer; never fails.
class StringWriter : public SeqDataOutputStream
{
public:
    StringWriter() = default;
    ~StringWriter() override { StringWriter::Close(); }

    void ClearError() override {}
    bool Close() override;
    bool Flush() override { return true; }
    void GetErrorDescription(int32_t &code, QString &text) override
    {
        code = 0;
        text.clear();
    }
    bool Open() override;
    bool Skip(uint64_t count) override;
    bool Write(const QByteArray &data) override;
    // Grows the buffer to the size, but to no more than 4 MB beyond what was written: a declared size is
    // only a hint until the data bears it out.
    void PreAllocate(uint64_t size) override;
    // The buffer itself; after Close exactly the bytes written.
    const QByteArray &WrittenData() const { return m_buffer; }
    qsizetype Capacity() const { return m_buffer.size(); }

    static constexpr int64_t kReserveLimit = 4 * 1024 * 1024;

private:
    void allocSpace(int64_t needed);
    QByteArray m_buffer;
    uint64_t m_written = 0;
    bool m_opened = false;
};

// Reads the target path of a symbolic link (at most 2,048 bytes).
class SymlinkReader : public SeqDataInputStream
{
public:
    explicit SymlinkReader(const VimtFolderItem &f) : m_f(f) {}
    ~SymlinkReader() override { SymlinkReader::Close(); }

    void ClearError() override { m_error = false; }
    void Close() override;
    bool AtEOF() override { return !m_opened || m_readOfs >= m_symlinkData.size(); }
    void GetErrorDescription(int32_t &code, QString &text) override;
    bool HadError() override { return m_error; }
    bool Open() override;
    QByteArray Read(int32_t count) override;
    bool Skip(uint64_t count) override;

private:
    bool m_error = false;
    bool m_opened = false;
    QByteArray m_symlinkData;
    VimtFolderItem m_f;
    int64_t m_readOfs = 0;
};
