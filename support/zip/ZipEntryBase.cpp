#include "ZipEntryBase.h"

ZipEntryBase::ZipEntryBase(ZipArchiveData *d, const QByteArray &header, const QByteArray &storedName,
                           std::shared_ptr<ZipExtraField> extra, const QByteArray &storedComment)
    : m_d(d), m_header(header), m_zipEncName(storedName), m_zipEncComment(storedComment), m_extra(std::move(extra))
{
    if (!m_extra) {
        m_extra = std::make_shared<ZipExtraField>();
        m_extra->Lock();
    }
}
