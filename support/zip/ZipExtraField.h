#pragma once

#include <QByteArray>

#include <cstdint>

// The extra field of one entry: a run of tagged blocks. The Mac type-and-creator block ("ZPIT", ID 0x2605 with
// a name or 0x2705 without) and a field that is exactly one Info-ZIP Unix type 1 block are understood; every
// other block is carried along untouched. The bytes never change once parsed.
class ZipExtraField
{
public:
    explicit ZipExtraField(const QByteArray &raw = {});

    QByteArray AsData() const { return m_data; }
    // Type and creator codes (four bytes each) and the stored Mac name bytes; false, arguments unchanged, when
    // there is no usable Mac block.
    bool GetTypeCreatorName(QByteArray &type, QByteArray &creator, QByteArray &name) const;
    bool GetUnixTimes(int32_t &accessTime, int32_t &modTime) const;
    bool IsLocked() const { return m_locked; }
    void Lock() { m_locked = true; }
    bool IsUnixType1Only() const { return m_hasUXonly; }

    // One Mac block: the long form with the name when it is not empty, else the short one.
    static QByteArray MacBlock(const QByteArray &type, const QByteArray &creator, const QByteArray &name);

private:
    QByteArray m_data;
    int32_t m_accTime = 0;
    int32_t m_modTime = 0;
    bool m_hasUXonly = false;
    bool m_locked = false;
    qsizetype m_zpitRec = -1;
};
