#pragma once

#include <QString>

// The crash reporter's texts (and the few of the updater and the folder functions that share its module).
// Each is looked up under "<owner>.<name>" for `language` (empty: the user's), the English text as default;
// nothing is cached, so a translation table read later is seen at the next read.

namespace kTesselConstants {
QString Crash_Reporter(const QString &language = {});
QString This_application_has_enc(const QString &language = {});
QString Submitting_crash_reports(const QString &language = {});
QString Name_2(const QString &language = {});
QString E_Mail_Address(const QString &language = {});
QString What_were_you_doing_when(const QString &language = {});
QString Without_your_name_e_mai(const QString &language = {});
QString Dismiss(const QString &language = {});
QString Submit_Report(const QString &language = {});
QString Report_failed_to_be_subm(const QString &language = {});
QString Would_you_like_to_submit(const QString &language = {});
QString Error_Code(const QString &language = {});
QString Result(const QString &language = {});
QString This_program_may_have_be(const QString &language = {});
QString Choosing_to_leave_the_pr(const QString &language = {});
QString Force_Quit(const QString &language = {});
QString Keep_Open(const QString &language = {});
QString Speech(const QString &language = {});
QString Could_not_create_applica(const QString &language = {});
QString Could_not_create_Tempora(const QString &language = {});
QString Could_not_find_downloade(const QString &language = {});
QString Downloaded_file_is_not_w(const QString &language = {});
QString Could_not_open_compresse(const QString &language = {});
QString An_error_occurred_while(const QString &language = {});
QString The_update_could_not_be(const QString &language = {});
} // namespace kTesselConstants

namespace kMenuStrings {
QString kUndo(const QString &language = {});
} // namespace kMenuStrings

// The crash-reporter window's own eight, keyed "wndCrashReporter.<name>".
namespace wndCrashReporterTexts {
QString kReportSubmittedSuccessfully(const QString &language = {});
QString kYourBugReportHasBeenSuccessfullySentIfYouEnteredYourEmailAddressWeWillGetBackToYouIfNeeded(const QString &language = {});
QString kTheReportCouldNotBeSubmittedAndReportedThieFollowingError(const QString &language = {});
QString kReportFailedToBeSubmitted(const QString &language = {});
QString kErrorCode(const QString &language = {});
QString kWouldYouLikeToSubmitThroughYourEmailClient(const QString &language = {});
QString kYouHaveNotSpecifiedAnEmail(const QString &language = {});
QString kYouHaveNotSpecifiedAnEmailMsg(const QString &language = {});
} // namespace wndCrashReporterTexts
