#pragma once

#include "ZipExtraField.h"

#include <QByteArray>

#include <memory>

class ZipArchiveData;

// The core of one archive entry: its 46-byte central header block (little-endian), the stored name and comment
// bytes and its locked central extra field.
class ZipEntryBase
{
public:
    ZipEntryBase(ZipArchiveData *d, const QByteArray &header, const QByteArray &storedName,
                 std::shared_ptr<ZipExtraField> extra, const QByteArray &storedComment);
    virtual ~ZipEntryBase() = default;

    QByteArray &z_Header() { return m_header; }
    const QByteArray &z_Header() const { return m_header; }
    QByteArray z_origEncodedName() const { return m_zipEncName; }
    QByteArray StoredComment() const { return m_zipEncComment; }
    const ZipExtraField &Extra() const { return *m_extra; }

protected:
    ZipArchiveData *m_d;
    QByteArray m_header;
    QByteArray m_zipEncName;
    QByteArray m_zipEncComment;
    std::shared_ptr<ZipExtraField> m_extra;
};

class ZipEntry : public ZipEntryBase
{
public:
    using ZipEntryBase::ZipEntryBase;
};
