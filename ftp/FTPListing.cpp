#include "FTPListing.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>

FTPListing::FTPListing(const QString &path, const QString &text) : m_path(path) { Parse(text); }

FTPListing::FTPListing(const FTPListing &source, bool visible)
    : m_path(source.m_path), m_text(source.m_text), m_valid(source.m_valid)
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

void FTPListing::Parse(const QString &text)
{
    m_items.clear();
    m_text = text;
    // Lines end at CR LF, CR or LF; one pass (replacing the line ends first moves the text per match).
    QList<QStringView> lines;
    {
        const QStringView all(text);
        qsizetype start = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QChar c = all[i];
            if (c != u'\r' && c != u'\n')
                continue;
            lines << all.mid(start, i - start);
            if (c == u'\r' && i + 1 < all.size() && all[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        lines << all.mid(start);
    }
    const QString base = m_path.startsWith(u'/') ? m_path : QString();
    // A hostile or broken listing can hold a million bad lines: the log gets the first few, cut short.
    const QString data = text.left(kMaxLoggedData);
    int logged = 0;
    int unlogged = 0;
    const FTPListItem::NowScope now;
    m_items.reserve(lines.size());
    for (const QStringView line : lines) {
        auto item = std::make_shared<FTPListItem>(line.toString(), base);
        if (item->IsValid()) {
            m_items.append(item);
            m_valid = true;
            continue;
        }
        if (logged >= kMaxLoggedLines) {
            ++unlogged;
            continue;
        }
        ++logged;
        RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPListing.Parse: newItem is not valid: ") + line.left(kMaxLoggedData).toString());
        RuntimeExceptionPlus::DebugLog(QStringLiteral("myPath: ") + m_path);
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Line Count: ") + QString::number(lines.size()));
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Data: ") + data);
    }
    if (unlogged > 0)
        RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPListing.Parse: %1 more lines are not valid").arg(unlogged));
}
