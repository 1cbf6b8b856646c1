// The advisor object and its page run; the rules are in AnalyzeSite_<rule>.cpp.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <platform/RuntimeException.h>
#include <platform/text.h>

#include <algorithm>
#include <cmath>
#include <limits>

AnalyzeSite::AnalyzeSite() = default;

AnalyzeSite::~AnalyzeSite()
{
    // The run reads this object's members, which are gone once the base destructor runs.
    KillAndWait();
}

void AnalyzeSite::Analyze(qint64 pageId, DBAnalyze *database)
{
    killRunningThread();
    MySuggestions.clear();
    myId = pageId;
    DB = database;
    Go();
}

void AnalyzeSite::Run()
{
    Go();
}

void AnalyzeSite::Go()
{
    MyKeywords = platform::Dictionary();
    MySuggestions.clear();

    const QStringList entries = db().GetKeywordsForURL(myId).split(QLatin1Char(','));
    for (const QString &entry : entries) {
        const QString phrase = platform::Trim(entry);
        if (!phrase.isEmpty())
            MyKeywords.Value(phrase, QString());
        platform::Thread::YieldToNext();
    }

    allSuggestions = std::make_shared<cSuggestionCollection>();
    prepareCompetitorStatistics();
    pageinfo = db().competitorsGetCompetitorInfoforURL(URL);

    AnalyzeTitle();
    AnalyzeMeta();
    AnalyzeHeaders();
    AnalyzeLinks();
    AnalyzeImages();
    AnalyzeFileName();
    AnalyzeBody();

    raiseFinished();
}

void AnalyzeSite::prepareCompetitorStatistics()
{
    if (multiParser && (!doingCompetitive() || multiParser->IsAnalyzedFor(Keyword, Urls)))
        return;
    auto statistics = std::make_shared<cMultiPageAnalysis>(db(), Urls);
    statistics->Keyword = Keyword;
    statistics->Analyze();
    multiParser = std::move(statistics);
}

bool AnalyzeSite::doingCompetitive() const
{
    return !Urls.isEmpty() && !Keyword.isEmpty();
}

AnalyzeSite::CompetitorRange AnalyzeSite::competitorRange(double average, int deviation)
{
    // The statistics hold whole numbers; anything else (a mean over no page) must not reach an
    // integer conversion, whose result would be undefined.
    constexpr double limit = 1e15;
    const double whole = std::isfinite(average) ? std::clamp(std::ceil(average), -limit, limit) : 0.0;
    CompetitorRange range;
    range.average = static_cast<qint64>(whole);
    range.low = std::max<qint64>(1, range.average - deviation);
    range.high = range.average + deviation;
    return range;
}

int AnalyzeSite::CharacterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

const QString &AnalyzeSite::PhraseSplitSet()
{
    // The number sign stands twice; that changes nothing when characters are deleted.
    static const QString set = QStringLiteral("(*%#{[]})-|\\/'\":;#!.@~`><");
    return set;
}

const QString &AnalyzeSite::AttentionCharacters()
{
    static const QString set = QStringLiteral("(*%#{[]})<>");
    return set;
}

DBAnalyze &AnalyzeSite::db() const
{
    if (!DB)
        throw platform::NilObjectException(QStringLiteral("AnalyzeSite: no project database for the run"));
    return *DB;
}

void AnalyzeSite::beginSiteRun(DBAnalyze *database)
{
    killRunningThread();
    allSuggestions = std::make_shared<cSuggestionCollection>();
    MySuggestions.clear();
    DB = database;
}

void AnalyzeSite::raiseFinished()
{
    if (Finished)
        Finished(*this, MySuggestions);
}

void AnalyzeSite::killRunningThread()
{
    // From inside its own run a kill would end the caller itself.
    if (State() == ThreadState::Running && platform::Thread::Current() != this)
        Kill();
}

namespace AnalyzeSiteRules {

QString fill(QStringView text, std::initializer_list<QStringView> values)
{
    QString result;
    result.reserve(text.size() + 64);
    const QStringView *value = values.begin();
    qsizetype from = 0;
    // The first "{}" from a place: a search for the brace alone, which is cheaper than one for the
    // pair in the long texts of the rules.
    auto next = [&text](qsizetype at) {
        for (at = text.indexOf(u'{', at); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'{', at + 1)) {
            if (text.at(at + 1) == u'}')
                return at;
        }
        return qsizetype(-1);
    };
    for (qsizetype at = next(0); at >= 0; at = next(from)) {
        result.append(text.mid(from, at - from));
        if (value != values.end())
            result.append(*value++);
        from = at + 2;
    }
    result.append(text.mid(from));
    return result;
}

const Rung &rungFor(Ladder ladder, qint64 value)
{
    for (const Rung &rung : ladder) {
        if (value <= rung.upTo)
            return rung;
    }
    return ladder.back();
}

bool fileRung(cSuggestionHeading &heading, Ladder ladder, qint64 value, std::initializer_list<QStringView> values)
{
    const Rung &rung = rungFor(ladder, value);
    if (rung.type == kNothing)
        return false;
    heading.AddSuggestion(rung.type, heading.Heading, fill(rung.text, values));
    return true;
}

cSuggestion detailRow(int type, const QString &topic, const QString &message)
{
    cSuggestion wrapper;
    wrapper.AddSuggestion(type, topic, message);
    return wrapper;
}

} // namespace AnalyzeSiteRules
