/*
 * Supplies the translation key and the English wording for the crash reporter's texts, some update
 * and folder errors, and the Undo command. Every public function passes its key, its English
 * default and the caller's language to lookup, which asks platform::LocalizedText at each call.
 * The functions share no state, so no order of calls matters among them. The key ties a text to
 * the translation tables: renaming it cuts the text off from its translations, while the English
 * can change without touching it.
 */
#include "CrashTexts.h"

#include <platform/Localization.h>

namespace {
// Both literals are read as Latin-1, one byte per character, so keys and English texts must stay
// within that set: a curly quote stored as three UTF-8 bytes would become three wrong characters.
// The language is passed on as given, empty or not.
QString lookup(const char *key, const char *english, const QString &language)
{
    return platform::LocalizedText(QString::fromLatin1(key), QString::fromLatin1(english), language);
}
} // namespace

// The key repeats the namespace and the function name by hand. The compiler does not compare the
// two, so renaming the function leaves the key, and with it the translations, as they were.
QString kTesselConstants::Crash_Reporter(const QString &language)
{
    return lookup("kTesselConstants.Crash_Reporter", "Crash Reporter", language);
}

QString kTesselConstants::This_application_has_enc(const QString &language)
{
    return lookup("kTesselConstants.This_application_has_enc", "This application has encountered an error in its programming. Please submit a report.", language);
}

QString kTesselConstants::Submitting_crash_reports(const QString &language)
{
    return lookup("kTesselConstants.Submitting_crash_reports", "Submitting crash reports helps us locate and fix bugs more effectively than submitting a support request on our website.", language);
}

// The suffix is part of the key too; "kTesselConstants.Name" would ask for a different entry.
QString kTesselConstants::Name_2(const QString &language)
{
    return lookup("kTesselConstants.Name_2", "Name", language);
}

QString kTesselConstants::E_Mail_Address(const QString &language)
{
    return lookup("kTesselConstants.E_Mail_Address", "E-Mail Address", language);
}

QString kTesselConstants::What_were_you_doing_when(const QString &language)
{
    return lookup("kTesselConstants.What_were_you_doing_when", "What were you doing when this error occurred?", language);
}

// The key holds a shortened name, not the sentence, so a new English wording keeps the existing
// translations attached even when they no longer say the same.
QString kTesselConstants::Without_your_name_e_mai(const QString &language)
{
    return lookup("kTesselConstants.Without_your_name_e_mai", "Without your name, e-mail address, and steps to reproduce this error we may not be able to resolve it and contact you when it is fixed.", language);
}

QString kTesselConstants::Dismiss(const QString &language)
{
    return lookup("kTesselConstants.Dismiss", "Dismiss", language);
}

QString kTesselConstants::Submit_Report(const QString &language)
{
    return lookup("kTesselConstants.Submit_Report", "Submit Report", language);
}

// wndCrashReporterTexts::kReportFailedToBeSubmitted has the same English under another key; a new
// wording or translation must go to both to keep them alike.
QString kTesselConstants::Report_failed_to_be_subm(const QString &language)
{
    return lookup("kTesselConstants.Report_failed_to_be_subm", "Report failed to be submitted!", language);
}

QString kTesselConstants::Would_you_like_to_submit(const QString &language)
{
    return lookup("kTesselConstants.Would_you_like_to_submit", "Would you like to submit through your email client?", language);
}

// Ends at the colon with no space, unlike wndCrashReporterTexts::kErrorCode; code that joins a
// number to it must add the space itself.
QString kTesselConstants::Error_Code(const QString &language)
{
    return lookup("kTesselConstants.Error_Code", "Error Code:", language);
}

QString kTesselConstants::Result(const QString &language)
{
    return lookup("kTesselConstants.Result", "Result:", language);
}

QString kTesselConstants::This_program_may_have_be(const QString &language)
{
    return lookup("kTesselConstants.This_program_may_have_be", "This program may have become unstable due to the recent malfunction. What would you like to do?", language);
}

QString kTesselConstants::Choosing_to_leave_the_pr(const QString &language)
{
    return lookup("kTesselConstants.Choosing_to_leave_the_pr", "Choosing to leave the program running may result in data loss, or continued instability.", language);
}

QString kTesselConstants::Force_Quit(const QString &language)
{
    return lookup("kTesselConstants.Force_Quit", "Force Quit", language);
}

QString kTesselConstants::Keep_Open(const QString &language)
{
    return lookup("kTesselConstants.Keep_Open", "Keep Open", language);
}

QString kTesselConstants::Speech(const QString &language)
{
    return lookup("kTesselConstants.Speech", "Speech", language);
}

// From here to The_update_could_not_be the texts are whole sentences with no place for a file name
// or an error number; such details have to be added outside the lookup.
QString kTesselConstants::Could_not_create_applica(const QString &language)
{
    return lookup("kTesselConstants.Could_not_create_applica", "Could not create application folder.", language);
}

QString kTesselConstants::Could_not_create_Tempora(const QString &language)
{
    return lookup("kTesselConstants.Could_not_create_Tempora", "Could not create Temporary folder.", language);
}

QString kTesselConstants::Could_not_find_downloade(const QString &language)
{
    return lookup("kTesselConstants.Could_not_find_downloade", "Could not find downloaded file.", language);
}

QString kTesselConstants::Downloaded_file_is_not_w(const QString &language)
{
    return lookup("kTesselConstants.Downloaded_file_is_not_w", "Downloaded file is not writeable.", language);
}

QString kTesselConstants::Could_not_open_compresse(const QString &language)
{
    return lookup("kTesselConstants.Could_not_open_compresse", "Could not open compressed file.", language);
}

QString kTesselConstants::An_error_occurred_while(const QString &language)
{
    return lookup("kTesselConstants.An_error_occurred_while", "An error occurred while unzipping the file.", language);
}

QString kTesselConstants::The_update_could_not_be(const QString &language)
{
    return lookup("kTesselConstants.The_update_could_not_be", "The update could not be installed.", language);
}

// By Qt's convention the ampersand marks the U as the mnemonic, so code that compares or shows
// this text outside a menu must allow for it. A translation can mark another letter.
QString kMenuStrings::kUndo(const QString &language)
{
    return lookup("kMenuStrings.kUndo", "&Undo", language);
}

// From here on the key's prefix is "wndCrashReporter", without the "Texts" of the namespace, so
// the key cannot be derived from the C++ name alone.
QString wndCrashReporterTexts::kReportSubmittedSuccessfully(const QString &language)
{
    return lookup("wndCrashReporter.kReportSubmittedSuccessfully", "Report submitted successfully!", language);
}

QString wndCrashReporterTexts::kYourBugReportHasBeenSuccessfullySentIfYouEnteredYourEmailAddressWeWillGetBackToYouIfNeeded(const QString &language)
{
    return lookup("wndCrashReporter.kYourBugReportHasBeenSuccessfullySentIfYouEnteredYourEmailAddressWeWillGetBackToYouIfNeeded", "Your bug report has been successfully sent. If you entered your email address we will get back to you if needed.", language);
}

// The space after the colon belongs to the text, so an error message can be joined directly; a
// translation has to keep it for the same result.
QString wndCrashReporterTexts::kTheReportCouldNotBeSubmittedAndReportedThieFollowingError(const QString &language)
{
    return lookup("wndCrashReporter.kTheReportCouldNotBeSubmittedAndReportedThieFollowingError", "The report could not be submitted and reported thie following error: ", language);
}

QString wndCrashReporterTexts::kReportFailedToBeSubmitted(const QString &language)
{
    return lookup("wndCrashReporter.kReportFailedToBeSubmitted", "Report failed to be submitted!", language);
}

// Joined with 404 this reads "Error Code: 404", where kTesselConstants::Error_Code would give
// "Error Code:404".
QString wndCrashReporterTexts::kErrorCode(const QString &language)
{
    return lookup("wndCrashReporter.kErrorCode", "Error Code: ", language);
}

QString wndCrashReporterTexts::kWouldYouLikeToSubmitThroughYourEmailClient(const QString &language)
{
    return lookup("wndCrashReporter.kWouldYouLikeToSubmitThroughYourEmailClient", "Would you like to submit through your email client?", language);
}

// Holds the short question only; the reasons behind it stand under kYouHaveNotSpecifiedAnEmailMsg,
// so check a change of one against the other.
QString wndCrashReporterTexts::kYouHaveNotSpecifiedAnEmail(const QString &language)
{
    return lookup("wndCrashReporter.kYouHaveNotSpecifiedAnEmail", "You have not specified an e-mail address. Are you sure you wish to still submit this bug report?", language);
}

// Only the "Msg" suffix tells this key from the one before; swapping the two would still compile
// and show the wrong text.
QString wndCrashReporterTexts::kYouHaveNotSpecifiedAnEmailMsg(const QString &language)
{
    return lookup("wndCrashReporter.kYouHaveNotSpecifiedAnEmailMsg", "If we cannot reproduce this error from the details in the crash log, we may need to contact you for more information. Additionally, without specifying an e-mail address, we will not be able to contact you when this bug has been resolved.", language);
}
