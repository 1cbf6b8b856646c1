// The body text rules: postal address element, keyword phrases, offensive words, length, HTML
// validity as HTML Tidy sees it, and the reading grade of the content.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "TextStatistics.h"
#include "mAnalyze.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/Thread.h>
#include <platform/numbertext.h>
#include <platform/text.h>

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <future>
#include <system_error>

using namespace AnalyzeSiteRules;

namespace {

// One HTML Tidy document with its diagnostics collected as text.
class TidyCheck final
{
public:
    TidyCheck() : m_doc(tidyCreate()) { tidyBufInit(&m_errors); }
    ~TidyCheck()
    {
        tidyBufFree(&m_errors);
        tidyRelease(m_doc);
    }
    TidyCheck(const TidyCheck &) = delete;
    TidyCheck &operator=(const TidyCheck &) = delete;

    void SetInlineTags(const char *names) { tidyOptSetValue(m_doc, TidyInlineTags, names); }
    void SetBlockTags(const char *names) { tidyOptSetValue(m_doc, TidyBlockTags, names); }
    void InstallErrorBuffer() { tidySetErrorBuffer(m_doc, &m_errors); }
    // The page source reaches Tidy as UTF-8, which is how it is read back.
    void ParseString(const QByteArray &utf8)
    {
        tidySetInCharEncoding(m_doc, "utf8");
        tidyParseString(m_doc, utf8.constData());
    }
    void RunDiagnostics() { tidyRunDiagnostics(m_doc); }
    uint ErrorCount() const { return tidyErrorCount(m_doc); }
    uint WarningCount() const { return tidyWarningCount(m_doc); }
    QString ErrorBuffer() const
    {
        if (!m_errors.bp)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char *>(m_errors.bp), static_cast<qsizetype>(m_errors.size));
    }

private:
    TidyDoc m_doc;
    TidyBuffer m_errors{};
};

// Tidy's own knowledge of HTML5 varies by version: the newer elements are declared so that none
// of them is reported as unknown.
void addHTML5Tags(TidyCheck &check)
{
    check.SetInlineTags("article,canvas");
    check.SetInlineTags("mark,meter,time");
    check.SetBlockTags("section,aside,header,footer,nav,dialog,figure,address,article,audio,canvas,command,"
                       "datalist,details,embed,figcaption,hgroup,keygen,nav,output,rp,rt,ruby,source,summary,"
                       "video,progress");
}

// What the rule needs of one Tidy run: whether it counted any error or warning, and then its
// diagnostic text.
struct TidyOutcome
{
    bool found = false;
    QString diagnostics;
};

// Touches nothing but its own Tidy document and the bytes it is given, so it may run on a helper
// thread without the cooperative lock.
TidyOutcome runTidy(const QByteArray &utf8)
{
    TidyCheck check;
    addHTML5Tags(check);
    check.InstallErrorBuffer();
    check.ParseString(utf8);
    check.RunDiagnostics();
    TidyOutcome outcome;
    outcome.found = check.ErrorCount() > 0 || check.WarningCount() > 0;
    if (outcome.found)
        outcome.diagnostics = check.ErrorBuffer();
    return outcome;
}

// Tidy's check of a page takes about as long as the rest of the rule, and both are pure
// computation on the page's own text: the check runs on a helper thread while this thread goes
// on (the advisor benchmark shows the overlap pays). This thread keeps the cooperative lock and
// does not yield until it has the outcome, so no other code of the system runs meanwhile and at
// most one check is ever on the way. Without a thread to spare, the check runs here.
class TidyInBackground final
{
public:
    explicit TidyInBackground(const QString &source) : m_utf8(source.toUtf8())
    {
        try {
            m_running = std::async(std::launch::async, runTidy, std::cref(m_utf8));
        } catch (const std::system_error &) {
        }
    }
    // A rule that ends early with an exception still waits for the check (the future's own
    // destructor does), so the bytes outlive it.
    TidyOutcome Take() { return m_running.valid() ? m_running.get() : runTidy(m_utf8); }

private:
    const QByteArray m_utf8;
    std::future<TidyOutcome> m_running;
};

bool isPlaceLine(const QString &line)
{
    return line.left(4).compare(QLatin1String("line"), Qt::CaseInsensitive) == 0;
}

// The diagnostics that count: lines about a place in the page that Tidy marks as an error or a
// warning, less the warnings about markup that is fine in practice. Adds to the two tallies.
QStringList countedDiagnostics(const QString &diagnostics, int &errors, int &warnings)
{
    QString text = diagnostics;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList counted;
    for (const QString &line : lines) {
        if (isPlaceLine(line)) {
            if (line.contains(QLatin1String(" - Warning: "), Qt::CaseInsensitive)) {
                if (!line.contains(QLatin1String(" is not approved by W3C"))
                    && !line.contains(QLatin1String("Warning: discarding unexpected "))) {
                    ++warnings;
                    counted << line;
                }
            } else if (line.contains(QLatin1String(" - Error: "), Qt::CaseInsensitive)) {
                ++errors;
                counted << line;
            }
        }
        platform::Thread::YieldToNext();
    }
    return counted;
}

} // namespace

void AnalyzeSite::AnalyzeBody()
{
    const QString topic = QStringLiteral("Content");
    const QString source = db().GetBodyContent(pageId());
    TidyInBackground check(source);
    cSuggestionHeading heading;
    heading.Heading = topic;

    if (!source.contains(QLatin1String("<address"), Qt::CaseInsensitive)) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("To increase local search engine traffic, including Google local "
                                             "search, consider adding your address to each page on your website "
                                             "using the <address> HTML tag. Usually this is done within the footer "
                                             "of your web page."));
    }

    const QString plain = StringFunctions::StripHTMLTags(source, true);
    QStringList found;
    if (StringFunctions::CountPhrasesInString(plain, &MyKeywords, PhraseSplitSet(), found) == 0) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your web page content does not contain any of your keywords. Your "
                                             "body content should contain the keywords you want to rank for in "
                                             "search engines naturally in the web page copy."));
    }

    found.clear();
    const std::shared_ptr<platform::Dictionary> badWords = mAnalyze::swearWords;
    int wordCount = 0;
    if (StringFunctions::CountWordsInString(plain, badWords.get(), found, wordCount) > 0) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("This webpage contains offensive content. This may negatively effect "
                                             "your website's rankings as search engines may not display it for all "
                                             "users. The offensive words used are; ")
                                  + found.join(QStringLiteral(", ")));
    } else {
        heading.AddSuggestion(kOK, topic,
                              QStringLiteral("This webpage did not contain any offensive content and is appropriate "
                                             "for all audiences. A webpage that is targeted to all users will "
                                             "ensure your webpage always ranks well for all searchers."));
    }

    if (wordCount < 225) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your web page content contains less than 250 words. Consider adding at "
                                             "least 250 words to make your page relevant to search engines."));
    }

    TextStatistics statistics;
    const double grade = statistics.flesch_kincaid_grade_level(source);

    const TidyOutcome tidy = check.Take();
    if (tidy.found) {
        int errors = 0;
        int warnings = 0;
        const QStringList lines = countedDiagnostics(tidy.diagnostics, errors, warnings);
        // Only kinds that were all left out: nothing to report.
        if (errors > 0 || warnings > 0) {
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("Your HTML contains '") + num(errors)
                                      + QStringLiteral("' error(s) and '") + num(warnings)
                                      + QStringLiteral("' warning(s). This may affect your search engine "
                                                       "rankings by causing search engines to miss important "
                                                       "content on your site."));
            cSuggestion &summary = heading.Items.at(static_cast<size_t>(heading.Lastindex));
            for (const QString &line : lines) {
                summary.AddSuggestion(kWarning, topic, line);
                platform::Thread::YieldToNext();
            }
        }
    }

    if (grade > 8.0) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("This webpage reads at a US grade ") + platform::Str(grade)
                                  + QStringLiteral(" level. Simplifying the content on your website may help improve "
                                                   "your search engine rankings and make it easier for your visitors "
                                                   "to read your website."));
    } else {
        heading.AddSuggestion(kOK, topic,
                              QStringLiteral("This webpage reads at a US grade ") + platform::Str(grade)
                                  + QStringLiteral(" level. This is simple enough for most visitors to understand and "
                                                   "can improve your search engine rankings for non-technical "
                                                   "searches."));
    }

    allSuggestions->AddItem(std::move(heading));
}
