// The body text rules: postal address element, keyword phrases, offensive words, length, HTML
// validity as HTML Tidy sees it, and the reading grade of the content.
#include "AnalyzeSite.h"

#include "AnalyzeSite_content.h"
#include "AnalyzeSite_p.h"
#include "TextStatistics.h"
#include "TidyLibrary.h"
#include "mAnalyze.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/Thread.h>
#include <platform/numbertext.h>
#include <platform/text.h>


#include <QByteArray>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>
#include <system_error>

using namespace AnalyzeSiteRules;

namespace {

// One HTML Tidy document of one leased copy of the library, with its diagnostics collected as text.
class TidyCheck final
{
public:
    explicit TidyCheck(const analysis::TidyFunctions &tidy) : m_tidy(tidy), m_doc(tidy.create())
    {
        m_tidy.bufInit(&m_errors);
    }
    ~TidyCheck()
    {
        m_tidy.bufFree(&m_errors);
        m_tidy.release(m_doc);
    }
    TidyCheck(const TidyCheck &) = delete;
    TidyCheck &operator=(const TidyCheck &) = delete;

    void SetInlineTags(const char *names) { m_tidy.optSetValue(m_doc, TidyInlineTags, names); }
    void SetBlockTags(const char *names) { m_tidy.optSetValue(m_doc, TidyBlockTags, names); }
    void InstallErrorBuffer() { m_tidy.setErrorBuffer(m_doc, &m_errors); }
    // The page source reaches Tidy as UTF-8, which is how it is read back.
    void ParseString(const QByteArray &utf8)
    {
        m_tidy.setInCharEncoding(m_doc, "utf8");
        m_tidy.parseString(m_doc, utf8.constData());
    }
    void RunDiagnostics() { m_tidy.runDiagnostics(m_doc); }
    uint ErrorCount() const { return m_tidy.errorCount(m_doc); }
    uint WarningCount() const { return m_tidy.warningCount(m_doc); }
    QString ErrorBuffer() const
    {
        if (!m_errors.bp)
            return {};
        return QString::fromUtf8(reinterpret_cast<const char *>(m_errors.bp), static_cast<qsizetype>(m_errors.size));
    }

private:
    const analysis::TidyFunctions &m_tidy;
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

// Touches nothing of the system but its own Tidy document and the bytes it is given, so it may run
// on a helper thread without the cooperative lock. libtidy's documents share the tag table of
// their copy of the library, so each check leases a copy of its own (TidyLibrary.h); checks on
// several threads then give each page the diagnostics of a check on its own.
TidyOutcome runTidy(const QByteArray &utf8)
{
    const analysis::TidyLease lease;
    if (!lease.valid())
        return {};
    TidyCheck check(lease.functions());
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

const QString &noAddress()
{
    static const QString text = QStringLiteral(
        "To increase local search engine traffic, including Google local search, consider adding your address to each "
        "page on your website using the <address> HTML tag. Usually this is done within the footer of your web page.");
    return text;
}

const QString &noKeywords()
{
    static const QString text = QStringLiteral(
        "Your web page content does not contain any of your keywords. Your body content should contain the keywords "
        "you want to rank for in search engines naturally in the web page copy.");
    return text;
}

// By offensive words; the value is the list of them.
const Rung kOffensive[] = {
    {0, kOK, QStringLiteral("This webpage did not contain any offensive content and is appropriate for all audiences. "
                            "A webpage that is targeted to all users will ensure your webpage always ranks well for "
                            "all searchers.")},
    {kAndAbove, kWarning, QStringLiteral("This webpage contains offensive content. This may negatively effect your "
                                         "website's rankings as search engines may not display it for all users. The "
                                         "offensive words used are; {}")},
};

// By words of the plain text (fewer than 225, whatever the message says).
const Rung kWords[] = {
    {224, kWarning, QStringLiteral("Your web page content contains less than 250 words. Consider adding at least 250 "
                                   "words to make your page relevant to search engines.")},
    {kAndAbove, kNothing, {}},
};

// Values: the two tallies.
const QString &htmlProblems()
{
    static const QString text = QStringLiteral(
        "Your HTML contains '{}' error(s) and '{}' warning(s). This may affect your search engine rankings by causing "
        "search engines to miss important content on your site.");
    return text;
}

// By whether the grade is above 8 (0 no, 1 yes); the value is the grade.
const Rung kGrade[] = {
    {0, kOK, QStringLiteral("This webpage reads at a US grade {} level. This is simple enough for most visitors to "
                            "understand and can improve your search engine rankings for non-technical searches.")},
    {kAndAbove, kWarning, QStringLiteral("This webpage reads at a US grade {} level. Simplifying the content on your "
                                         "website may help improve your search engine rankings and make it easier for "
                                         "your visitors to read your website.")},
};

} // namespace

namespace AnalyzeSiteRules {

ContentFacts makeContentFacts(const QString &source, const platform::Dictionary *offensiveWords)
{
    ContentFacts facts;
    facts.source = source;
    facts.hasAddress = source.contains(QLatin1String("<address"), Qt::CaseInsensitive);
    facts.tidy = runTidy(source.toUtf8());
    facts.plain = StringFunctions::StripHTMLTags(source, true);
    facts.haystack = StringFunctions::PhraseHaystack(facts.plain, AnalyzeSite::PhraseSplitSet());
    StringFunctions::CountWordsInString(facts.plain, offensiveWords, facts.offensive, facts.wordCount);
    TextStatistics statistics;
    facts.grade = statistics.flesch_kincaid_grade_level(source);
    return facts;
}

} // namespace AnalyzeSiteRules

void AnalyzeSite::AnalyzeBody()
{
    const QString topic = QStringLiteral("Content");
    const QString source = db().GetBodyContent(pageId());
    // In a run over many pages the pure part was made ahead, on a helper thread; a page run makes
    // it here, with Tidy's check beside the rest.
    const std::shared_ptr<const ContentFacts> ahead = contentMadeAhead(source);
    std::optional<TidyInBackground> check;
    if (!ahead)
        check.emplace(source);
    cSuggestionHeading heading;
    heading.Heading = topic;

    const bool hasAddress
        = ahead ? ahead->hasAddress : source.contains(QLatin1String("<address"), Qt::CaseInsensitive);
    if (!hasAddress)
        heading.AddSuggestion(kTip, topic, noAddress());

    const QString plain = ahead ? ahead->plain : StringFunctions::StripHTMLTags(source, true);
    QStringList found;
    int phrases = 0;
    if (!ahead)
        phrases = StringFunctions::CountPhrasesInString(plain, &MyKeywords, PhraseSplitSet(), found);
    else if (!plain.isEmpty())
        phrases = StringFunctions::CountPhrasesInHaystack(ahead->haystack, &MyKeywords, found);
    if (phrases == 0)
        heading.AddSuggestion(kWarning, topic, noKeywords());

    found.clear();
    const std::shared_ptr<platform::Dictionary> badWords = mAnalyze::swearWords;
    int wordCount = 0;
    int offensive = 0;
    // The words were split and looked up ahead in a copy of the list the run began with; the lists
    // are replaced whole, never edited in place, so the same list object of the same size is that list.
    if (ahead && ahead->offensiveList == badWords.get()
        && ahead->offensiveListCount == (badWords ? badWords->Count() : 0)) {
        wordCount = ahead->wordCount;
        found = ahead->offensive;
        offensive = static_cast<int>(found.size());
    } else {
        offensive = StringFunctions::CountWordsInString(plain, badWords.get(), found, wordCount);
    }
    fileRung(heading, kOffensive, offensive, {found.join(QStringLiteral(", "))});
    fileRung(heading, kWords, wordCount);

    double grade = 0;
    if (ahead) {
        grade = ahead->grade;
    } else {
        TextStatistics statistics;
        grade = statistics.flesch_kincaid_grade_level(source);
    }

    const TidyOutcome tidy = ahead ? ahead->tidy : check->Take();
    if (tidy.found) {
        int errors = 0;
        int warnings = 0;
        const QStringList lines = countedDiagnostics(tidy.diagnostics, errors, warnings);
        // Only kinds that were all left out: nothing to report.
        if (errors > 0 || warnings > 0) {
            heading.AddSuggestion(kWarning, topic, fill(htmlProblems(), {num(errors), num(warnings)}));
            cSuggestion &summary = heading.Items.at(static_cast<size_t>(heading.Lastindex));
            for (const QString &line : lines) {
                summary.AddSuggestion(kWarning, topic, line);
                platform::Thread::YieldToNext();
            }
        }
    }

    fileRung(heading, kGrade, grade > 8.0 ? 1 : 0, {platform::Str(grade)});

    allSuggestions->AddItem(std::move(heading));
}
