/*
 * Turns the text of a remote directory listing into shared entries and makes filtered views of
 * them. The text is walked twice: the first pass only counts lines, the second builds an entry per
 * line, keeps the valid ones up to an optional cap and logs a limited number of the others.
 * Filtered listings hold the same entry objects as their source, so a change to an entry shows in
 * both.
 */
#include "FTPListing.h"

#include "FTPModule.h"

#include <platform/RuntimeException.h>

#include <algorithm>

FTPListing::FTPListing(const QString &path, const QString &text, qsizetype maxEntries) : m_path(path)
{
    Parse(text, maxEntries);
}

// Text and flags are copied whole, so a filtered listing without entries can still be valid, and
// its Text() still holds the lines left out.
FTPListing::FTPListing(const FTPListing &source, bool visible)
    : m_path(source.m_path), m_text(source.m_text), m_valid(source.m_valid), m_overflow(source.m_overflow)
{
    for (const auto &item : source.m_items) {
        if (item->Visible() == visible)
            m_items.append(item);
    }
}

std::shared_ptr<FTPListItem> FTPListing::Item(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw platform::OutOfBoundsException(QStringLiteral("FTPListing.Item: index %1 of %2").arg(index).arg(m_items.size()));
    return m_items[index];
}

void FTPListing::Parse(const QString &text) { Parse(text, 0); }

void FTPListing::Parse(const QString &text, qsizetype maxEntries)
{
    m_items.clear();
    m_text = text;
    m_overflow = false;
    // Lines end at CR LF, CR or LF. They are walked in place: a list of a line per entry would cost
    // more than the text itself for a listing of short lines.
    const QStringView all(text);
    // A break at the very end leaves one more, empty line: "a\r\nb\n" gives "a", "b" and "".
    auto forEachLine = [&all](auto &&take) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QChar c = all[i];
            if (c != u'\r' && c != u'\n')
                continue;
            if (!take(all.mid(start, i - start)))
                return;
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        take(all.mid(start));
    };
    qsizetype lineCount = 0;
    forEachLine([&](QStringView) {
        ++lineCount;
        return true;
    });
    const QString base = m_path.startsWith(u'/') ? m_path : QString();
    // A hostile or broken listing can hold a million bad lines: the log gets the first few, cut short.
    const QString data = text.left(kMaxLoggedData);
    int logged = 0;
    int unlogged = 0;
    const FTPListItem::NowScope now;
    // No more entries than lines can come, so the list need not grow during the second walk.
    m_items.reserve(maxEntries > 0 ? std::min(lineCount, maxEntries) : lineCount);
    forEachLine([&](QStringView line) {
        auto item = std::make_shared<FTPListItem>(line.toString(), base);
        if (item->IsValid()) {
            // Tested only when a further valid line turns up: with a cap of 2, two valid lines
            // followed by bad ones are no overflow, while a third valid line sets the flag, is
            // dropped and ends the walk.
            if (maxEntries > 0 && m_items.size() >= maxEntries) {
                m_overflow = true;
                return false;
            }
            m_items.append(item);
            m_valid = true;
            return true;
        }
        if (logged >= kMaxLoggedLines) {
            ++unlogged;
            return true;
        }
        ++logged;
        FTPModule::Log(QStringLiteral("FTPListing.Parse: newItem is not valid: ") + line.left(kMaxLoggedData).toString());
        FTPModule::Log(QStringLiteral("myPath: ") + m_path);
        FTPModule::Log(QStringLiteral("Line Count: ") + QString::number(lineCount));
        FTPModule::Log(QStringLiteral("Data: ") + data);
        return true;
    });
    if (unlogged > 0)
        FTPModule::Log(QStringLiteral("FTPListing.Parse: %1 more lines are not valid").arg(unlogged));
    if (m_overflow)
        FTPModule::Log(QStringLiteral("FTPListing.Parse: more than %1 entries in ").arg(maxEntries) + m_path);
}
