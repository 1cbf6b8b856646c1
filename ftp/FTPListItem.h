#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// One entry of a remote directory listing, parsed from one line of a LIST answer: the Unix long
// layout (permissions, link count, owner, group, size, date, name, link target) or the DOS layout of
// Windows servers (date, time, "<DIR>" or size, name). A line that is neither is not valid.
// Dates without a year are placed against "now", which comes from a clock that tests may set.
class FTPListItem
{
public:
    using Clock = std::function<QDateTime()>;
    // nullptr restores the system clock.
    static void SetClock(Clock clock);
    static QDateTime Now();
    // While one lives, Now() is the moment it was made: a listing asks the clock once, not per line.
    class NowScope
    {
    public:
        NowScope();
        ~NowScope();
        NowScope(const NowScope &) = delete;
        NowScope &operator=(const NowScope &) = delete;

    private:
        QDateTime m_now;
        const QDateTime *m_outer;
    };

    FTPListItem();
    FTPListItem(const QString &line, const QString &base);

    void Parse(const QString &line, const QString &base);

    // Until set, the name is a span of the line: a listing of a million lines need not copy a million
    // names it may never read.
    QString Name() const { return m_nameSet ? m_name : m_text.mid(m_nameFrom, m_nameLength); }
    // Made from the base and the name when asked, unless set: a listing of a million lines need not hold
    // a million paths it may never read.
    QString Path() const { return m_pathSet || !m_valid ? m_path : absolute(Name()); }
    int Count() const { return m_count; }
    QString Owner() const { return m_owner; }
    QString Group() const { return m_group; }
    QString Permissions() const { return m_permissions; }
    double Size() const { return m_size; }
    QDateTime LastModified() const { return m_date; }
    QString Type() const;
    QString Text() const { return m_text; }
    QString LinksTo() const { return m_link; }
    QString base() const { return m_base; }
    bool IsValid() const { return m_valid; }
    bool IsDirectory() const { return m_kind == Kind::Directory; }
    bool IsFile() const { return m_kind == Kind::File; }
    bool IsLink() const { return m_kind == Kind::Link; }
    bool IsAbsolute() const { return Path().startsWith(u'/'); }
    bool Visible() const { return !nameView().startsWith(u'.'); }
    // A name that may be fetched, deleted or written locally: not empty, ".", "..", and without "/", "\",
    // NUL or other control characters. A hostile listing must not reach outside its folder.
    bool IsSafeName() const;
    operator QString() const { return Path(); }

    void SetBase(const QString &base) { m_base = base; }
    void SetPath(const QString &path)
    {
        m_path = path;
        m_pathSet = true;
    }
    // The publishing walk moves a listed time by the server's clock offset.
    void SetLastModified(const QDateTime &date) { m_date = date; }
    void SetName(const QString &name)
    {
        m_name = name;
        m_nameSet = true;
    }

private:
    void clearProperties();
    void unixListing(const QString &line);
    void dosListing(const QString &line);
    void finish();
    QString absolute(const QString &text) const;
    QStringView nameView() const
    {
        return m_nameSet ? QStringView(m_name) : QStringView(m_text).mid(m_nameFrom, m_nameLength);
    }
    void setNameFromLine(qsizetype from, qsizetype length)
    {
        m_nameFrom = from;
        m_nameLength = length;
        m_nameSet = false;
    }

    enum class Kind : quint8 { None, File, Directory, Link };

    QString m_path;
    bool m_pathSet = false;
    QString m_name;
    qsizetype m_nameFrom = 0;
    qsizetype m_nameLength = 0;
    bool m_nameSet = true;
    QString m_owner;
    QString m_group;
    double m_size = 0;
    QString m_permissions;
    QDateTime m_date;
    int m_count = 0;
    bool m_valid = false;
    Kind m_kind = Kind::None;
    QString m_text;
    QString m_base;
    QString m_link;
};
