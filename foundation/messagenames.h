#pragma once

#include <QLatin1String>
#include <QString>

// The message names that receivers of messenger and MessageReceiver handle, grouped by receiver.
namespace MessageNames {

// Receivers compare names with the framework's text equality, which ignores letter case.
inline bool matches(const QString &name, QLatin1String expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// Local analysis window.
constexpr QLatin1String kLoadLocalProject("Load_Local_Project");
constexpr QLatin1String kUpdateFile("Update_File");
constexpr QLatin1String kCheckStatus("Check_Status");
constexpr QLatin1String kApplyToEntireSite("Apply_to_Entire_Site");
constexpr QLatin1String kNewKeywords("New_Keywords");
constexpr QLatin1String kUpdateSearchEngineScripts("Update_Search_Engine_Scripts");
constexpr QLatin1String kSRDone("SR_Done");
constexpr QLatin1String kCADone("CA_Done");
constexpr QLatin1String kCompetitorAnalysis("Competitor Analysis");
constexpr QLatin1String kSetAllSaved("Set_All_Saved");
constexpr QLatin1String kSelectedPagesUpdated("Selected Pages Updated");

// Page preview canvas.
constexpr QLatin1String kGotImage("got-image");
constexpr QLatin1String kError("error");
constexpr QLatin1String kUpdateState("update-state");

// Local project list.
constexpr QLatin1String kUpdateFTP("Update_FTP");
constexpr QLatin1String kResetProgress("reset_progress");
constexpr QLatin1String kProtocolError("Protocol_Error");

// Competitor spy window.
constexpr QLatin1String kCheckDone("check-done");
constexpr QLatin1String kSearchField("SearchField");
constexpr QLatin1String kDbCreated("db-created");

// Update window. Its "Error" equals the preview canvas's "error" under case-blind comparison.
constexpr QLatin1String kZipThreadProgress("ZipThread_Progress");
constexpr QLatin1String kZipThreadError("ZipThread_Error");
constexpr QLatin1String kZipThreadFinished("ZipThread_Finished");
constexpr QLatin1String kUncompressed("Uncompressed");
constexpr QLatin1String kUpdaterError("Error");

// FTP publishing window (a MessageReceiver), answered by the remote-folder picker.
constexpr QLatin1String kDirectoryPath("Directory_Path");

} // namespace MessageNames
