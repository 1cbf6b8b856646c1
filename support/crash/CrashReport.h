#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>

// The texts of a crash report, apart from any window: the crash text an exception gives, the report that
// is sent, the request and the mail link that carry it, and how the server's answer is judged.
namespace CrashReport {

// What the crash text is made of.
struct Facts {
    QString className;     // the exception's class
    QString context;       // the lines catch sites added (RuntimeExceptionPlus::Cascade); may be empty
    QStringList stack;     // one text per frame where it was thrown
    QString message;
    int errorNumber = 0;
    QString debugLog;      // the newest debug-log entries, newest first
};

// The facts of any exception: the framework's family gives all of them, a standard exception its type and
// what(), anything else "unknown exception". The debug log is read now.
Facts factsOf(std::exception_ptr exception);

// The crash text, its lines ending with the platform's line end:
// "Error Type: <class>", the context, "-------", the frames, an empty line and "Error Message: ..." when
// there is a message, "Error Number: n", an empty line, "-------", "Debug Log", an empty line, the log.
QString crashText(const Facts &facts);

// The report the window shows, and sends as it is (lines end with LF whatever the platform): the build
// date, the crash text, the memory in use twice (bytes, then readable) and the window count.
struct Circumstances {
    QString buildDate;      // the build's date in the locale's long form
    qint64 memoryBytes = 0; // resident size of the process
    int windowCount = 0;
};
QString reportText(const QString &crashText, const Circumstances &circumstances);

// The submission: a POST to `server` (scheme, host and port) + "/autocrashreporter.php" whose body is a form
// (application/x-www-form-urlencoded) of "method=post" and the seven other keys in their order, each value
// percent-encoded as UTF-8 (only unreserved characters stay). Nothing of it is in the address.
struct Fields {
    QString appVersion;
    QString systemVersion;
    QString name;
    QString email;
    QString message;        // what the user was doing
    QString report;         // the report as shown
};
QString submissionURL(const QString &server);
QByteArray submissionBody(const Fields &fields);
inline constexpr char kSubmissionType[] = "application/x-www-form-urlencoded";

// The mail message for the user's mail client; subject and body are percent-encoded, so an "&", "#" or a
// line end in the description reaches the message as typed.
QString mailtoLink(const QString &address, const QString &appVersion, const QString &activity, const QString &report);

// The server accepted the report: its reply holds "success" as a word of its own, letter case ignored
// ("Success!" counts, "unsuccessful" does not).
bool isAcceptedReply(const QByteArray &body);

// The facts of the running program that the report carries.
qint64 residentBytes();
QString systemVersion();
QString buildDate();

} // namespace CrashReport
