#include "PublishRecord.h"

#include "PublishRules.h"

#include <ftp/FTPListItem.h>

#include <foundation/AppIdentity.h>

#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <platform/SpecialFolder.h>

#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

namespace {

constexpr char kHeader[] = "Orvanta published files 3";
// The second form: no moment the server's time was seen at, so its files are asked about (MDTM) as before
// until a confirmation gives them one.
constexpr char kHeaderWithoutSeen[] = "Orvanta published files 2";
// The first form: no change time and no server time, so none of its files is left out on its word.
constexpr char kHeaderWithoutTimes[] = "Orvanta published files 1";

// Beyond the server's second itself: the two clocks may run at slightly different rates, or the local one
// be stepped a little.
constexpr qint64 kClockMarginMs = 2000;

// The remainder of a division that rounds down, for times before the epoch too.
qint64 floorMod(qint64 value, qint64 divisor)
{
    return (value % divisor + divisor) % divisor;
}

// A number, or "-" for none.
bool readOptional(const QByteArray &field, std::optional<qint64> &value)
{
    if (field == "-") {
        value.reset();
        return true;
    }
    bool ok = false;
    value = field.toLongLong(&ok);
    return ok;
}

// The times a record holds (seconds, and the moment seen in milliseconds) lie well inside these bounds;
// a number past them is no time this project wrote, and would overflow the arithmetic on it.
constexpr qint64 kMaxSeconds = qint64(1) << 40;
constexpr qint64 kMaxMs = kMaxSeconds * 1000;

bool withinSeconds(const std::optional<qint64> &value)
{
    return !value || (*value >= -kMaxSeconds && *value <= kMaxSeconds);
}

QByteArray optionalText(const std::optional<qint64> &value)
{
    return value ? QByteArray::number(*value) : QByteArray("-");
}

} // namespace

QString PublishRecord::FileFor(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login)
{
    const platform::FolderItem support = platform::SpecialFolder::ApplicationSupport();
    if (support.isNull() || siteFolder.isNull())
        return {};
    // One name per site folder and account, whatever they hold.
    const QByteArray key = (siteFolder.NativePath() + u'\n' + host.toLower() + u':' + QString::number(port) + u'\n' + login).toUtf8();
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(40));
    return support.NativePath() + u'/' + QString::fromLatin1(AppIdentity::kProductName) + QStringLiteral("/Published/") + name
           + QStringLiteral(".txt");
}

PublishRecord PublishRecord::Load(const platform::FolderItem &siteFolder, const QString &host, int port, const QString &login)
{
    PublishRecord record;
    record.m_path = FileFor(siteFolder, host, port, login);
    if (record.m_path.isEmpty())
        return record;
    // A regular file of bounded size only: a pipe put at the path cannot hold the run, a huge file is not read.
    const std::optional<QByteArray> bytes = platform::readRegularFile(record.m_path, kMaxBytes, true);
    if (!bytes)
        return record;
    const QList<QByteArray> lines = bytes->split('\n');
    if (lines.isEmpty())
        return record;
    const QByteArray &header = lines.first();
    const int form = header == kHeader ? 3 : header == kHeaderWithoutSeen ? 2 : header == kHeaderWithoutTimes ? 1 : 0;
    if (form == 0)
        return record;
    const qsizetype fieldCount = form == 3 ? 9 : form == 2 ? 7 : 5;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() != fieldCount)
            continue;
        Entry entry;
        bool ok[6] = {true, true, true, true, true, true};
        qsizetype at = 1;
        entry.localSize = fields.at(at++).toLongLong(&ok[0]);
        entry.localModifiedNs = fields.at(at++).toLongLong(&ok[1]);
        if (form >= 2)
            ok[2] = readOptional(fields.at(at++), entry.localChangedNs) && entry.localChangedNs;
        entry.listedSize = fields.at(at++).toLongLong(&ok[3]);
        std::optional<qint64> listed;
        ok[4] = readOptional(fields.at(at++), listed);
        entry.listedDated = listed.has_value();
        entry.listedSeconds = listed.value_or(0);
        if (form >= 2)
            ok[5] = readOptional(fields.at(at++), entry.serverSeconds);
        if (form == 3) {
            const QByteArray &vouches = fields.at(at + 1);
            if (!readOptional(fields.at(at), entry.serverSeenMs) || (vouches != "0" && vouches != "1"))
                continue;
            // Vouching stands on the time seen: a line that has none is asked about again.
            entry.listingVouches = vouches == "1" && entry.serverSeenMs && entry.serverSeconds;
        }
        // Checked before any use: a size below zero or a time past the bounds makes the line no record.
        const bool plausible = entry.localSize >= 0 && entry.listedSize >= 0 && withinSeconds(listed) && withinSeconds(entry.serverSeconds)
                               && (!entry.serverSeenMs || (*entry.serverSeenMs > 0 && *entry.serverSeenMs <= kMaxMs));
        if (ok[0] && ok[1] && ok[2] && ok[3] && ok[4] && ok[5] && plausible)
            record.m_entries.insert(QUrl::fromPercentEncoding(fields.at(0)), entry);
    }
    return record;
}

bool PublishRecord::entryOf(const FTPListItem &listed, Entry &entry)
{
    if (!listed.IsFile())
        return false;
    entry.listedSize = static_cast<qint64>(listed.Size());
    entry.listedDated = listed.LastModified().isValid();
    entry.listedSeconds = entry.listedDated ? listed.LastModified().toSecsSinceEpoch() : 0;
    return true;
}

bool PublishRecord::sameCopy(const Entry &a, const Entry &b)
{
    return a.localSize == b.localSize && a.localModifiedNs == b.localModifiedNs && a.localChangedNs == b.localChangedNs
           && a.listedSize == b.listedSize && a.listedDated == b.listedDated && a.listedSeconds == b.listedSeconds
           && a.serverSeconds == b.serverSeconds;
}

std::optional<RecordedCopy> PublishRecord::KeptCopy(const platform::FolderItem &file, const FTPListItem &listed) const
{
    const auto found = m_entries.constFind(listed.Path());
    if (found == m_entries.cend() || !found->serverSeconds || !found->localChangedNs)
        return std::nullopt;
    const PublishRules::LocalState local = PublishRules::StateOf(file);
    Entry now;
    if (!local.valid || !entryOf(listed, now))
        return std::nullopt;
    now.localSize = local.size;
    now.localModifiedNs = local.modifiedNs;
    now.localChangedNs = local.changedNs;
    now.serverSeconds = found->serverSeconds;
    if (!sameCopy(now, *found))
        return std::nullopt;
    return RecordedCopy{*found->serverSeconds, found->listingVouches};
}

void PublishRecord::Confirmed(const ConfirmedCopy &copy)
{
    if (!copy.listed)
        return;
    const auto found = m_entries.find(copy.listed->Path());
    Entry listed;
    // An entry without a date cannot show another upload by its minute.
    if (found == m_entries.end() || found->listingVouches || !found->listedDated || found->serverSeconds != copy.serverSeconds
        || !entryOf(*copy.listed, listed) || listed.listedSize != found->listedSize || listed.listedDated != found->listedDated
        || listed.listedSeconds != found->listedSeconds)
        return;
    // The listing shows the copy's own minute (up to the whole hours of the clock offset): one dated to the
    // day or the year would not show another upload's minute.
    const qint64 seconds = copy.serverSeconds;
    const qint64 minuteStart = seconds - floorMod(seconds, 60);
    if (floorMod(found->listedSeconds - minuteStart, 3600) != 0)
        return;
    if (!found->serverSeenMs) {
        // A record of the second form: from this reply on the server's clock is known to be past the time.
        found->serverSeenMs = copy.answeredMs;
        m_changed = true;
        return;
    }
    // The server's clock, when the MDTM was asked, had gone on from the recorded time at least as far as
    // the local clock had since the moment it was seen: past the minute, nobody's upload lists this minute.
    if (copy.askedMs - *found->serverSeenMs >= (minuteStart + 60 - seconds) * 1000 + kClockMarginMs) {
        found->listingVouches = true;
        m_changed = true;
    }
}

void PublishRecord::Remember(const PublishedFile &sent)
{
    Entry entry;
    if (!sent.listed || !entryOf(*sent.listed, entry))
        return;
    entry.localSize = sent.localSize;
    entry.localModifiedNs = sent.localModifiedNs;
    entry.localChangedNs = sent.localChangedNs;
    entry.serverSeconds = sent.serverSeconds;
    if (sent.serverTimeAnsweredMs > 0)
        entry.serverSeenMs = sent.serverTimeAnsweredMs;
    // A copy the server holds cut short, or changed during its upload, is not the one this project sent; one
    // without the server's time to the second cannot be told from another upload within the minute.
    if (entry.listedSize != entry.localSize || !entry.serverSeconds) {
        m_changed = m_entries.remove(sent.listed->Path()) || m_changed;
        return;
    }
    const auto found = m_entries.find(sent.listed->Path());
    if (found == m_entries.end() || !sameCopy(*found, entry)) {
        m_entries.insert(sent.listed->Path(), entry);
        m_changed = true;
    } else if (!found->serverSeenMs && entry.serverSeenMs) {
        // The same copy told again: what was learnt of it stays, the earliest moment seen kept.
        found->serverSeenMs = entry.serverSeenMs;
        m_changed = true;
    }
}

bool PublishRecord::Save()
{
    if (!m_changed || m_path.isEmpty())
        return true;
    QByteArray bytes = QByteArray(kHeader) + '\n';
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &e = it.value();
        bytes += QUrl::toPercentEncoding(it.key(), "/") + '\t' + QByteArray::number(e.localSize) + '\t'
                 + QByteArray::number(e.localModifiedNs) + '\t' + optionalText(e.localChangedNs) + '\t'
                 + QByteArray::number(e.listedSize) + '\t'
                 + optionalText(e.listedDated ? std::optional<qint64>(e.listedSeconds) : std::nullopt) + '\t'
                 + optionalText(e.serverSeconds) + '\t' + optionalText(e.serverSeenMs) + '\t' + (e.listingVouches ? "1" : "0") + '\n';
    }
    QDir().mkpath(m_path.left(m_path.lastIndexOf(u'/')));
    if (!platform::SafeFile::writeAll(m_path, bytes, &m_error, platform::SafeFile::Permissions::OwnerOnly))
        return false;
    m_changed = false;
    return true;
}
