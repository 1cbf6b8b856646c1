#pragma once

#include <foundation/TransportableItem.h>

#include <QString>
#include <QStringList>

// A saved filter or spy group: a plain group (empty SQL) or a smart group whose SQL condition picks
// the URLs of a spy project. ID is the groupid of its row in the table "groups". Its settings form
// is the element "FilterDetails" (RegisterDecoder makes the settings store and report templates
// decode it).
class FilterDetails : public TransportableItem
{
public:
    FilterDetails() = default;
    // mType becomes 1 when isType is true; the columns are kept joined with ",".
    FilterDetails(const QString &name, bool isType, const QStringList &columns, const QString &sql);
    FilterDetails(const FilterDetails &) = default;
    FilterDetails &operator=(const FilterDetails &) = default;
    ~FilterDetails() override = default;

    QString FilterName() const { return Name; }
    void setFilterName(const QString &name) { Name = name; }

    // TransportableItem: Type is 0 like every saved object; the element holds columns, ID, where,
    // type and name in that order, texts as Base64 of UTF-8 in 76-character lines.
    int Type() const override { return 0; }
    XmlNodePtr AsXMLElement() const override;
    // Reads the children in any order, the last of a repeated name winning, others ignored. A field
    // that does not decode (bad Base64, bad UTF-8, an ID that is no number) leaves the field empty,
    // sets Damaged and tells the user which filter and field; a damaged record's condition is
    // never run (SQL stays empty and Damaged is kept for the callers that check).
    void Constructor(const xmlNode *node) override;

    static void RegisterDecoder();

    QString Name;
    QString SQL;
    qint64 ID = 0;
    QString myColumns;
    qint32 mType = 0;
    // Set by the XML reader when a field did not decode; DamagedFields names them.
    bool Damaged = false;
    QStringList DamagedFields;
};
