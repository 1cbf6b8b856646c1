/*
 * Checks words, suggests guesses and finds, lists or counts the words of a text, using a Hunspell
 * library opened at run time. The first shared() picks a dictionary for the locale, or en_US, and
 * adds the personal words; without library or dictionary, words pass as right and no guesses come.
 * Answers are cached, and learn updates the cache, Hunspell and the personal list together.
 * Searching, listing and counting share one word splitter, forEachWord, so they agree on what a
 * word is. CocoaSpellChecker keeps the field that spelling commands are aimed at.
 */
#include "SpellChecker.h"

#include "SpellCheckEditField.h"

#include <foundation/AppIdentity.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/SpecialFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <hunspell.h>

#include <platform/RunTimeLibrary.h>
#include <platform/SafeFile.h>

#include <algorithm>

#ifndef ORVANTA_HUNSPELL_SONAME
#error "ORVANTA_HUNSPELL_SONAME names the libhunspell to open"
#endif

namespace {

// Built by shared() and dropped by resetShared().
std::unique_ptr<SpellChecker> s_shared; // main thread only

// libhunspell, opened with the first spelling checker rather than linked: the start window checks no
// spelling, and mapping it was a millisecond of every start. Its C interface wraps the same checker.
struct HunspellLibrary
{
    // decltype takes the signature from Hunspell's header without using the function, so no link
    // to the library arises.
    decltype(&::Hunspell_create) create = nullptr;
    decltype(&::Hunspell_destroy) destroy = nullptr;
    decltype(&::Hunspell_spell) spell = nullptr;
    decltype(&::Hunspell_get_dic_encoding) dicEncoding = nullptr;
    decltype(&::Hunspell_suggest) suggest = nullptr;
    decltype(&::Hunspell_free_list) freeList = nullptr;
    decltype(&::Hunspell_add) add = nullptr;
    bool ok = false;

    HunspellLibrary()
    {
        // This object goes away at the end of the constructor while the resolved pointers stay in
        // use, so the code relies on the library remaining loaded.
        platform::RunTimeLibrary library(ORVANTA_HUNSPELL_SONAME);
        // The chain stops at the first failure and leaves the later pointers null, which is why
        // hunspell() hands out the table only when ok is true.
        ok = library.isOpen() && library.resolve("Hunspell_create", create) && library.resolve("Hunspell_destroy", destroy)
            && library.resolve("Hunspell_spell", spell) && library.resolve("Hunspell_get_dic_encoding", dicEncoding)
            && library.resolve("Hunspell_suggest", suggest) && library.resolve("Hunspell_free_list", freeList)
            && library.resolve("Hunspell_add", add);
        if (!ok) {
            const QString why = library.isOpen() ? QStringLiteral("%1 lacks a function").arg(library.soname()) : library.error();
            RuntimeExceptionPlus::DebugLog(QStringLiteral("Spelling: %1; spelling is off").arg(why));
        }
    }
};

// Nil when libhunspell cannot be opened (said once in the debug log).
const HunspellLibrary *hunspell()
{
    // Opened once, on the first call; a failure is remembered too and not tried again.
    static const HunspellLibrary library;
    return library.ok ? &library : nullptr;
}
QStringList s_folders;

QStringList dictionaryFolders()
{
    if (!s_folders.isEmpty())
        return s_folders;
    // The order counts: for one language, the first folder holding both files is used.
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
}

// A segment between two word boundaries is a word when it holds a letter or a digit.
bool isWord(const QChar *chars, qsizetype length)
{
    for (qsizetype i = 0; i < length; ++i)
        if (chars[i].isLetterOrNumber())
            return true;
    return false;
}

// Calls f(start, length) for each word of chars[0, length), until f answers false. The finder works out
// a whole string when it is made, so the text goes to it in pieces cut at blanks (a word never holds
// one): a search that stops early pays only for the piece it stopped in.
template<typename F>
void forEachWord(const QChar *chars, qsizetype length, F f)
{
    // A piece is at least this long unless the text ends, and grows to the next blank so that no
    // word is cut. If position 4096 falls inside a word ending at 4100, the piece is 0 to 4100.
    // Text without blanks becomes a single piece.
    constexpr qsizetype kPiece = 4096;
    for (qsizetype pieceStart = 0; pieceStart < length;) {
        qsizetype pieceEnd = std::min(length, pieceStart + kPiece);
        while (pieceEnd < length && !chars[pieceEnd].isSpace())
            ++pieceEnd;
        // The finder's positions count from the start of the piece, hence pieceStart in the
        // offsets below.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, chars + pieceStart, pieceEnd - pieceStart);
        qsizetype previous = 0;
        // For "one, two" the segments are "one", ",", " " and "two"; f gets (0, 3) and (5, 3).
        // previous must move past the skipped segments too, or the next word would start too
        // early.
        for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
            if (next > previous && isWord(chars + pieceStart + previous, next - previous)
                && !f(static_cast<int>(pieceStart + previous), static_cast<int>(next - previous)))
                return;
            previous = next;
        }
        pieceStart = pieceEnd;
    }
}

} // namespace

void SpellChecker::HunspellFree::operator()(Hunhandle *handle) const
{
    // hunspell() is not null here, because the handle could only be created through it.
    hunspell()->destroy(handle);
}

SpellChecker::SpellChecker()
{
    const HunspellLibrary *library = hunspell();
    if (!library)
        return;
    const QString wanted = QLocale().name();
    QStringList languages = {wanted};
    if (wanted != QLatin1String("en_US"))
        languages << QStringLiteral("en_US");
    // Language goes before folder: a de_DE dictionary in the last folder wins over en_US in the
    // first.
    for (const QString &language : languages) {
        for (const QString &folder : dictionaryFolders()) {
            const QString aff = QDir(folder).filePath(language + QStringLiteral(".aff"));
            const QString dic = QDir(folder).filePath(language + QStringLiteral(".dic"));
            if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic))
                continue;
            m_hunspell.reset(library->create(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData()));
            m_language = language;
            break;
        }
        if (m_hunspell)
            break;
    }
    if (!m_hunspell) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Spelling: no Hunspell dictionary for %1 in %2; spelling is off")
                                           .arg(languages.join(QLatin1String(" or ")), dictionaryFolders().join(QLatin1String(", "))));
        return;
    }
    // The name is compared without case or hyphens, so "utf-8" becomes "UTF8". A null answer
    // counts as not UTF-8.
    const char *dictionaryEncoding = library->dicEncoding(m_hunspell.get());
    QString encoding = QString::fromUtf8(dictionaryEncoding ? dictionaryEncoding : "").toUpper();
    m_utf8 = encoding.remove(QLatin1Char('-')) == QLatin1String("UTF8");
    // Must follow the encoding test, since encode() relies on m_utf8 when the words are added.
    loadPersonalWords();
}

SpellChecker::~SpellChecker() = default;

SpellChecker &SpellChecker::shared()
{
    if (!s_shared)
        s_shared.reset(new SpellChecker);
    return *s_shared;
}

// References obtained from shared() are invalid after this. The next shared() looks for
// dictionaries and reads the personal words afresh.
void SpellChecker::resetShared()
{
    s_shared.reset();
}

// Has no effect on a checker already built: call it before the first shared(), or call
// resetShared() afterwards. An empty list brings back the default folders.
void SpellChecker::setDictionaryFolders(const QStringList &folders)
{
    s_folders = folders;
}

QString SpellChecker::personalWordListPath()
{
    return platform::SpecialFolder::Preferences().Child(AppIdentity::ApplicationIdentifier() + QStringLiteral(".words.txt"))
        .NativePath();
}

void SpellChecker::loadPersonalWords()
{
    QFile file(personalWordListPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        // Never written over: the words in it would be lost.
        m_personalWritable = false;
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Spelling: the personal word list %1 cannot be read: %2")
                                           .arg(file.fileName(), file.errorString()));
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString word : lines) {
        // Trimming also removes the carriage return of Windows line ends; the empty piece after
        // the last newline is skipped below.
        word = word.trimmed();
        if (word.isEmpty() || m_personal.contains(word))
            continue;
        m_personal << word;
        // Hunspell keeps added words only in memory, so they are given to it again for each new
        // checker.
        hunspell()->add(m_hunspell.get(), encode(word).c_str());
        m_known.insert(word, true);
    }
}

std::string SpellChecker::encode(const QString &word) const
{
    return m_utf8 ? word.toStdString() : word.toLatin1().toStdString();
}

QString SpellChecker::decode(const std::string &bytes) const
{
    return m_utf8 ? QString::fromStdString(bytes) : QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool SpellChecker::check(const QString &word)
{
    // Without a dictionary no word is reported as wrong.
    if (!m_hunspell)
        return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return *known;
    // The cache is bounded by emptying it whole. Learned words stay right, because Hunspell was
    // given them as well.
    if (m_known.size() > 500000)
        m_known.clear();
    const bool right = hunspell()->spell(m_hunspell.get(), encode(word).c_str()) != 0;
    m_known.insert(word, right);
    return right;
}

QStringList SpellChecker::suggest(const QString &word)
{
    QStringList guesses;
    if (!m_hunspell)
        return guesses;
    // Hunspell allocates the list, so it must go back through its own free function with the same
    // count; the guesses are copied out first.
    char **list = nullptr;
    const int count = hunspell()->suggest(m_hunspell.get(), &list, encode(word).c_str());
    for (int i = 0; i < count; ++i)
        guesses << decode(std::string(list[i]));
    if (list)
        hunspell()->freeList(m_hunspell.get(), &list, count);
    return guesses;
}

bool SpellChecker::learn(const QString &word)
{
    if (!m_hunspell || word.trimmed().isEmpty())
        return false;
    hunspell()->add(m_hunspell.get(), encode(word).c_str());
    // Overwrites an earlier "wrong" answer, which check would otherwise keep returning from the
    // cache.
    m_known.insert(word, true);
    if (m_personal.contains(word))
        return true;
    m_personal << word;
    // False from here on means the word was not saved; it still counts as right while this checker
    // lives.
    if (!m_personalWritable)
        return false;
    QString error;
    // The whole list is written again, one word per line in UTF-8, as loadPersonalWords reads it.
    if (!platform::SafeFile::writeAll(personalWordListPath(), m_personal.join(QLatin1Char('\n')).toUtf8() + '\n', &error)) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Spelling: the personal word list was not saved. ") + error);
        return false;
    }
    return true;
}

// Answers start and length in UTF-16 units, with length 0 when nothing is wrong. The text from the
// given position is searched first, then, with wrap, the part before it.
std::pair<int, int> SpellChecker::nextMisspelling(const QString &text, int from, const QSet<QString> &ignored, bool wrap)
{
    from = qBound(0, from, static_cast<int>(text.size()));
    std::pair<int, int> found{0, 0};
    // forEachWord counts from where its piece of text begins, so offset turns its positions into
    // positions in the text. Answering true goes on to the next word; false stops with found set.
    auto test = [&](int offset) {
        return [&, offset](int start, int length) {
            const QString word = text.mid(offset + start, length);
            if (ignored.contains(word) || check(word))
                return true;
            found = {offset + start, length};
            return false;
        };
    };
    // From `from` on: a word cut by `from` is left to the wrapped pass.
    int begin = from;
    // With "teh cat" and from = 1, the position lies inside "teh", so begin moves to 3 and this
    // pass sees only "cat".
    if (begin > 0 && begin < text.size() && text.at(begin - 1).isLetterOrNumber() && text.at(begin).isLetterOrNumber()) {
        while (begin < text.size() && !text.at(begin).isSpace())
            ++begin;
    }
    forEachWord(text.constData() + begin, text.size() - begin, test(begin));
    if (found.second > 0 || !wrap)
        return found;
    // From the beginning up to the first word that starts at or after `from`.
    int end = from;
    // The end is moved to a blank so that a word cut by from is seen whole: in the example end
    // becomes 3 and "teh" is tested now. Words starting at or after from were covered by the first
    // pass.
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    forEachWord(text.constData(), end, [&](int start, int length) {
        if (start >= from)
            return false;
        return test(0)(start, length);
    });
    return found;
}

QList<std::pair<int, int>> SpellChecker::words(const QString &text, int from, int to)
{
    QList<std::pair<int, int>> found;
    from = qBound(0, from, static_cast<int>(text.size()));
    // A negative to means the end of the text. Other values are held between from and the size, so
    // a reversed range is empty.
    to = to < 0 ? static_cast<int>(text.size()) : qBound(from, to, static_cast<int>(text.size()));
    forEachWord(text.constData() + from, to - from, [&](int start, int length) {
        found.append({from + start, length});
        return true;
    });
    return found;
}

int SpellChecker::countWords(const QString &text)
{
    return countWords(text.constData(), text.size());
}

// Works on a bare range so that a part of a text can be counted without copying it, as the field
// does after a change.
int SpellChecker::countWords(const QChar *chars, qsizetype length)
{
    int count = 0;
    forEachWord(chars, length, [&count](int, int) {
        ++count;
        return true;
    });
    return count;
}

namespace CocoaSpellChecker {

namespace {

// QPointer turns null when the field is destroyed, so the target cannot dangle.
QPointer<SpellCheckEditField> s_target; // main thread only

} // namespace

SpellCheckEditField *SpellCheckingTarget()
{
    return s_target.data();
}

void SetTarget(QObject *control)
{
    // The cast gives null for another kind of control, so passing one clears the target.
    s_target = qobject_cast<SpellCheckEditField *>(control);
}

void ClearTarget(QObject *control)
{
    // Only the current target may clear itself; a field that closes after another took over
    // changes nothing.
    if (control != nullptr && s_target.data() == control)
        s_target.clear();
}

} // namespace CocoaSpellChecker
