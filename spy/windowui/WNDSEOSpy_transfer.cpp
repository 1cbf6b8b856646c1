// Export of the shown results (XML, CSV, tab-separated text) and import of URL lists (CSV, text).
#include "WNDSEOSpy.h"

#include <db/DBAnalyze.h>
#include <platform/Date.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/Thread.h>
#include <spy/transfer/ResultsExport.h>
#include <spy/transfer/UrlImport.h>
#include <support/csv/CSVParser.h>
#include <support/csvui/ImportCSVWindow.h>
#include <support/xslt/XSLsamples.h>
#include <platform/RuntimeException.h>
#include <ui/ListCellRecords.h>

#include <QApplication>
#include <QCheckBox>

namespace {

using platform::Dialogs::Icon;

const QString kCSVFilter = QStringLiteral("CSV (*.csv)");

void tell(QWidget *parent, const QString &headline, const QString &explanation, Icon icon = Icon::Note)
{
    platform::Dialogs::messageBox(headline, explanation, icon, QStringLiteral("OK"), QString(), parent);
}

void showImportResult(QWidget *parent, const spytransfer::ImportResult &result)
{
    const spytransfer::ImportMessage message = spytransfer::importMessage(result);
    tell(parent, message.headline, message.explanation, result.failed ? Icon::Stop : Icon::Note);
}

// Tells the user and returns true when no database is open, so a caller stops on true. ImportCSV
// asks again after _ImportCSV_Action, as it takes a file from any caller.
bool noProject(QWidget *parent, DBAnalyze *db)
{
    if (db != nullptr)
        return false;
    tell(parent, QStringLiteral("No project is currently opened."),
         QStringLiteral("Please open a project before you import or export URLs."), Icon::Caution);
    return true;
}

} // namespace

// The handler holds a pointer to this window, so the list must not raise the event once the window
// is gone.
void WNDSEOSpy::bindTransferEvents()
{
    LSTResults->onAddRowToXML = [this](int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node) {
        return LSTResults_AddRowToXML(row, parent, doc, node);
    };
}

// Exports the rows and columns the list holds now, in their present order, without a new query. A
// kind without an extension is unknown and ends here, and so does a call during a read, when the
// list may still be empty.
void WNDSEOSpy::ExportAs(int kind)
{
    if (spytransfer::exportExtension(kind).isEmpty() || isReading())
        return; // the menu offers no export while the selection is read
    const platform::FolderItem file
        = platform::Dialogs::chooseSaveFile(spytransfer::suggestedExportName(kind), QString(), QString(), {}, this);
    if (file.isNull())
        return;
    // The whole text is made in memory first; the file is replaced only once it is complete.
    QByteArray bytes;
    if (kind == spytransfer::kExportXML) {
        std::unique_ptr<XmlDocument> document = LSTResults->AsXML();
        if (!document)
            return; // AsXML has said why
        try {
            bytes = XSLsamples::xmlcleanUtf8(document->doc());
        } catch (const platform::XmlException &e) {
            tell(this, spytransfer::exportFailureHeadline(file.NativePath()), e.message(), Icon::Stop);
            return; // nothing is written
        }
    } else {
        // Every column goes into the table, even one without width, and each row gets as many
        // cells as there are headings.
        spytransfer::ExportTable table;
        for (int c = 0; c < LSTResults->ColumnCount(); ++c)
            table.headings << LSTResults->Heading(c);
        for (int r = 0; r < LSTResults->ListCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < LSTResults->ColumnCount(); ++c)
                cells << LSTResults->Cell(r, c);
            table.rows << cells;
        }
        // Any kind but XML and CSV becomes tab-separated text here; kinds without an extension
        // were turned away at the top.
        bytes = kind == spytransfer::kExportCSV ? spytransfer::toCSV(table) : spytransfer::toTSV(table);
    }
    const QString error = spytransfer::saveExport(file.NativePath(), bytes);
    if (!error.isEmpty())
        tell(this, spytransfer::exportFailureHeadline(file.NativePath()), error, Icon::Stop);
    // The Mac file type and creator have no counterpart here.
}

// Adds one list row to the XML document. A null node is replaced through the reference, so the
// caller sees the change too. Headings and cells are collected in the same column order: the entry
// at an index in one belongs to the same index in the other.
bool WNDSEOSpy::LSTResults_AddRowToXML(int row, xmlNodePtr &parent, XmlDocument &doc, xmlNodePtr &node)
{
    if (node == nullptr)
        node = parent; // every row goes straight under "results"
    QStringList headings;
    QStringList cells;
    for (int c = 0; c < LSTResults->ColumnCount(); ++c) {
        headings << LSTResults->Heading(c);
        cells << LSTResults->Cell(row, c);
    }
    spytransfer::appendResultRow(doc.doc(), node, headings, cells);
    platform::Thread::YieldToNext();
    return true;
}

bool WNDSEOSpy::_ImportCSV_Action()
{
    if (noProject(this, cDB.get()))
        return true;
    const platform::FolderItem file = platform::Dialogs::chooseOpenFile(
        kCSVFilter, QString(), {}, this, QStringLiteral("Select a CSV file to import urls"));
    if (!file.isNull())
        ImportCSV(file, QStringLiteral("urls"));
    return true;
}

// Opens the file, lets the user match its fields to columns in a sheet, then imports from the same
// parser. The import starts only after the sheet has ended with OK and some field is mapped to
// URL.
void WNDSEOSpy::ImportCSV(const platform::FolderItem &file, const QString &table)
{
    if (noProject(this, cDB.get()))
        return;
    const spytransfer::ImportTargets targets = spytransfer::importTargets(*cDB, table);
    const QString path = file.NativePath();
    // The sheet gets a pointer to this local parser, so the sheet has to go first. It is declared
    // later and is released before the import.
    CSVParser records = CSVParser::fromFile(path, false, CSVParser::separatorForFile(path));
    if (records.Eof()) {
        QApplication::beep();
        tell(this, QStringLiteral("Error importing CSV File "),
             QStringLiteral("The CSV file could not be opened or did not contain any data."), Icon::Caution);
        return;
    }

    auto sheet = std::make_unique<ImportCSVWindow>();
    // Holds for each field an index into targets.headings and targets.columns, which run in
    // parallel. If the first entry is 2, the first row shows field1 with the heading at 2 and
    // carries the column at 2 as its tag.
    const QList<int> preset = spytransfer::defaultMapping(records.FieldCount(), targets);
    for (int i = 0; i < preset.size(); ++i) {
        sheet->LBFieldMapping->AddRow(QStringLiteral("field%1").arg(i + 1), targets.headings.at(preset.at(i)));
        sheet->LBFieldMapping->setCellTag(i, 1, targets.columns.at(preset.at(i)));
    }
    sheet->LBFieldMapping->setColumnOptions(1, std::make_shared<MegaListOptions>(std::make_shared<QStringList>(targets.headings)));
    sheet->CVSRecords = &records;
    sheet->ShowModalWithin(this);
    if (sheet->ButtonPressed.compare(QStringLiteral("OK"), Qt::CaseInsensitive) != 0) {
        sheet->close();
        return;
    }
    // Read from the cells while the sheet still exists. The key comes from the row's position, and
    // rows set to the do-not-import choice are left out: URL in the first row and that choice in
    // the second leave a single entry, field1 to URL.
    QHash<QString, QString> mapping;
    for (int row = sheet->LBFieldMapping->ListCount() - 1; row >= 0; --row) {
        const QString target = sheet->LBFieldMapping->Cell(row, 1);
        if (target.compare(ImportCSVWindow::doNotImport(), Qt::CaseInsensitive) != 0)
            mapping.insert(QStringLiteral("field%1").arg(row + 1), target);
    }
    // Keeps step with the parser: once the heading line is skipped, the next record is the file's
    // second.
    qint64 firstRecord = 1;
    if (sheet->BtnUseFirstLine->isChecked()) {
        records.MoveNext(); // the heading line is not imported
        firstRecord = 2;
    }
    sheet->close();
    sheet.reset();

    if (!spytransfer::mapsURL(mapping)) {
        tell(this, QStringLiteral("No field is imported as URL"),
             QStringLiteral("Choose URL for the field that holds the addresses."),
             Icon::Caution);
        return;
    }
    const spytransfer::ImportResult result = spytransfer::importCSV(*cDB, records, mapping, table, firstRecord);
    showImportResult(this, result);
    showImportedRows();
}

// Goes through the click handler, so a group known to fail is not run again here either, but tells
// its cause once more.
void WNDSEOSpy::showImportedRows()
{
    // The counts, the count list and the results list as a click on the selected group would show them.
    LSTGroups->GroupCountNeedsUpdate();
    LSTGroups_GroupSelected(LSTGroups->GetSelectedGroup());
}

bool WNDSEOSpy::_ImportTextFile_Action()
{
    if (noProject(this, cDB.get()))
        return true;
    // Text files too: a URL list is rarely named .csv.
    const platform::FolderItem file = platform::Dialogs::chooseOpenFile(
        QStringLiteral("Text files (*.txt *.csv);;All files (*)"), QString(), {}, this);
    if (file.isNull())
        return true;
    // Tells an unreadable file apart from an import with a result: when it is set, the result is
    // not shown and the lists stay as they are.
    bool unreadable = false;
    const spytransfer::ImportResult result
        = spytransfer::importText(*cDB, file.NativePath(), platform::Date::now(), &unreadable);
    if (unreadable) {
        QApplication::beep();
        tell(this, QStringLiteral("Can not read file"), QStringLiteral("The file could not be read."), Icon::Caution);
        return true;
    }
    showImportResult(this, result);
    showImportedRows();
    return true;
}
