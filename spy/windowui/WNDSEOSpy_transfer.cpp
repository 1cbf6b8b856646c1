// Export of the shown results (XML, CSV, tab-separated text) and import of URL lists (CSV, text).
#include "WNDSEOSpy.h"

#include <platform/FolderItem.h>

void WNDSEOSpy::bindTransferEvents()
{
    LSTResults->onAddRowToXML = [this](int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node) {
        return LSTResults_AddRowToXML(row, parent, doc, node);
    };
}

void WNDSEOSpy::ExportAs(int)
{
}

bool WNDSEOSpy::LSTResults_AddRowToXML(int, xmlNodePtr &, XmlDocument &, xmlNodePtr &)
{
    return false;
}

bool WNDSEOSpy::_ImportCSV_Action()
{
    return true;
}

void WNDSEOSpy::ImportCSV(const platform::FolderItem &, const QString &)
{
}

bool WNDSEOSpy::_ImportTextFile_Action()
{
    return true;
}
