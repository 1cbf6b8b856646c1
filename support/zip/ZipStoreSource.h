#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// A forward-only source of one item's bytes for the store: opened once, read in pieces, closed.
class ZipStoreSource
{
public:
    virtual ~ZipStoreSource() = default;
    virtual bool Open() = 0;
    // Up to count bytes; fewer only at the end or after a read error.
    virtual QByteArray Read(int64_t count) = 0;
    virtual void Close() = 0;
};

// count bytes of a file from an offset (the whole file by default); a link is read as the file it names.
class ZipFileSource final : public ZipStoreSource
{
public:
    explicit ZipFileSource(QString path, int64_t offset = 0, int64_t length = -1);
    ~ZipFileSource() override;
    bool Open() override;
    QByteArray Read(int64_t count) override;
    void Close() override;

private:
    QString m_path;
    int64_t m_offset;
    int64_t m_remaining;
    int m_fd = -1;
};

// Bytes held in memory: a text stored as a file, a link's target.
class ZipBytesSource final : public ZipStoreSource
{
public:
    explicit ZipBytesSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool Open() override
    {
        m_pos = 0;
        return true;
    }
    QByteArray Read(int64_t count) override;
    void Close() override {}

private:
    QByteArray m_bytes;
    int64_t m_pos = 0;
};
