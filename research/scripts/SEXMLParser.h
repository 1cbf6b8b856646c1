#pragma once

#include "SEItem.h"

#include <platform/Thread.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// The installer of a downloaded search-engine script document: reads it, checks every item and writes
// the items into the application database's "searchengines" in one transaction, all or nothing.
// The document is untrusted: libxml2 reads it without network, DTD or entity expansion, at most
// kMaxDocumentBytes and kMaxItems; one bad item, or a damaged document, refuses the whole document.
//
// A thread owned by the update window; the owner's onRun calls ParseXML on it. It touches no widget:
// the owner reads progress, Maximum, Success, ErrorMessage and NewSearchEngines on the main thread
// (under the cooperative lock) and reports the outcome itself. A kill during the installation rolls it
// back.
class SEXMLParser : public platform::Thread
{
public:
    SEXMLParser() = default;
    ~SEXMLParser() override;

    static constexpr qsizetype kMaxDocumentBytes = 8 * 1024 * 1024;
    static constexpr int kMaxItems = 10000;

    QList<SEItem> Items;          // of the last document, in document order
    QStringList NewSearchEngines; // names the last installation inserted, in order
    QString ErrorMessage;         // why the last run failed; "" after a success
    int progress = 0;             // index of the item last handled
    int Maximum = -1;             // index of the last item
    bool Success = false;         // the last installation committed
    bool DocumentDamaged = false; // the last document was no well-formed XML (ErrorMessage says where)

    // The run event; the owner calls ParseXML here.
    std::function<void(SEXMLParser &parser)> onRun;
    // The type the installation is restricted to ("keyword", "backlink"), "" for all. Asked per item.
    std::function<QString()> onGetSEType;

    // Reads the document and, when it is a version 1.1 script document whose every item passes,
    // installs the items. True only when the installation committed.
    bool ParseXML(const QByteArray &document);
    bool UpdateDatabase();

protected:
    void Run() override;

private:
    bool fail(const QString &message);
};
