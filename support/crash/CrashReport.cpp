/*
 * Collects what is known about an exception and shapes it into a report that can be posted as a
 * form or put into a mail link. factsOf gathers the facts, crashText lays them out, and reportText
 * sets them between the build date and the figures on memory and windows. submissionBody and
 * mailtoLink percent-encode the finished text, and isAcceptedReply judges the server's answer.
 * Nothing here sends anything: the caller joins the steps.
 */
#include "CrashReport.h"

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>
#include <platform/text.h>

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace CrashReport {

namespace {

QString demangledName(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it is released with free. If it fails,
    // the raw type name is used.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(type.name());
}

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

Facts factsOf(std::exception_ptr exception)
{
    Facts facts;
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr. A null pointer must
        // not be rethrown, so it is reported as unknown.
        if (exception)
            std::rethrow_exception(exception);
        facts.className = QStringLiteral("unknown exception");
    } catch (const platform::RuntimeException &e) {
        facts.className = e.className();
        facts.context = RuntimeExceptionPlus::stackTrace(e);
        facts.stack = e.Stack();
        facts.message = e.message();
        facts.errorNumber = e.errorNumber();
    } catch (const std::exception &e) {
        // typeid looks through the reference to the thrown type: a std::out_of_range is named as
        // such, not as std::exception.
        facts.className = demangledName(typeid(e));
        facts.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        facts.className = QStringLiteral("unknown exception");
    }
    facts.debugLog = RuntimeExceptionPlus::GetDebugLog();
    return facts;
}

QString crashText(const Facts &facts)
{
    const QString le = platform::EndOfLine();
    QString text = QStringLiteral("Error Type: ") + facts.className;
    text += le + facts.context + le + QStringLiteral("-------") + le + facts.stack.join(le);
    if (!facts.message.isEmpty())
        text += le + le + QStringLiteral("Error Message: ") + facts.message;
    text += le + QStringLiteral("Error Number: ") + QString::number(facts.errorNumber);
    text += le + le + QStringLiteral("-------") + le + QStringLiteral("Debug Log") + le + le + facts.debugLog;
    return text;
}

QString reportText(const QString &crashText, const Circumstances &c)
{
    QString text = QStringLiteral("Build Date: ") + c.buildDate + QStringLiteral("\n\n");
    text += crashText + QStringLiteral("\n\n");
    text += QStringLiteral("Memory Used: ") + QString::number(c.memoryBytes) + QLatin1Char('\n');
    text += QStringLiteral("Memory Used: ") + FileCommands::FormatFileSize(double(c.memoryBytes)) + QLatin1Char('\n');
    text += QStringLiteral("Window Count: ") + QString::number(c.windowCount) + QLatin1Char('\n');
    return text;
}

// Strips all trailing slashes, so that exactly one stands before the script name whether the
// setting ends in none or several.
QString submissionURL(const QString &server)
{
    QString base = server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/autocrashreporter.php");
}

// Each value is encoded by itself, so an & or = in a message becomes %26 or %3D and cannot split
// the form.
QByteArray submissionBody(const Fields &f)
{
    const QString form = QStringLiteral("method=post&appname=") + encoded(QStringLiteral("Orvanta"))
                         + QStringLiteral("&appversion=") + encoded(f.appVersion) + QStringLiteral("&sysversion=")
                         + encoded(f.systemVersion) + QStringLiteral("&name=") + encoded(f.name)
                         + QStringLiteral("&email=") + encoded(f.email) + QStringLiteral("&message=")
                         + encoded(f.message) + QStringLiteral("&crashlog=") + encoded(f.report);
    return form.toLatin1(); // every character outside the unreserved set is percent-encoded
}

QString mailtoLink(const QString &address, const QString &appVersion, const QString &activity, const QString &report)
{
    const QString le = platform::EndOfLine();
    const QString subject = QStringLiteral("Orvanta ") + appVersion + QStringLiteral(" Bug Report");
    const QString body = QStringLiteral("message:") + activity + le + le + QStringLiteral("report: ") + report;
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + encoded(subject) + QStringLiteral("&body=")
           + encoded(body);
}

// Only the whole word counts, in any case: "Success!" is accepted, "unsuccessful" is not.
bool isAcceptedReply(const QByteArray &body)
{
    static const QRegularExpression word(QStringLiteral("\\bsuccess\\b"), QRegularExpression::CaseInsensitiveOption
                                                                              | QRegularExpression::UseUnicodePropertiesOption);
    return word.match(QString::fromUtf8(body)).hasMatch();
}

// The second field of statm is the resident size in pages: 300 pages of 4096 bytes give 1228800.
// An unreadable file gives 0.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

QString systemVersion()
{
    return QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
}

QString buildDate()
{
    // __DATE__ is "Mmm dd yyyy", the day padded with a blank.
    const QString stamp = QString::fromLatin1(__DATE__).simplified();
    // Parsed with the C locale, as the compiler writes English month names; the user's locale is
    // used only for the output.
    const QDate date = QLocale::c().toDate(stamp, QStringLiteral("MMM d yyyy"));
    return QLocale().toString(date, QLocale::LongFormat);
}

} // namespace CrashReport
