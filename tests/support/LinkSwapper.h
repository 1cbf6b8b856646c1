#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <unistd.h>

namespace testsupport {

// Another program writing in a shared site folder: a plain thread that, over and over, moves a page or a
// folder of the site aside and puts a link to its counterpart in the outside folder at its name, then puts
// it back. Bounded in rounds and time; stop() ends it with every name as it was.
class LinkSwapper
{
public:
    // `names` below `site` (pages or folders), each with a counterpart below `outside`; `parking` is a folder
    // on the same file system for the moved ones.
    LinkSwapper(QString site, QString outside, QString parking, QStringList names)
        : m_site(std::move(site)), m_outside(std::move(outside)), m_parking(std::move(parking)), m_names(std::move(names))
    {
    }
    ~LinkSwapper() { stop(); }

    void start()
    {
        m_thread = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (int round = 0; round < 20000 && !m_stop && std::chrono::steady_clock::now() < deadline; ++round) {
                const qsizetype i = round % m_names.size();
                const QByteArray name = at(m_site, i);
                if (std::rename(name.constData(), parked(i).constData()) != 0)
                    continue;
                if (::symlink(at(m_outside, i).constData(), name.constData()) == 0) {
                    ++m_swaps;
                    std::this_thread::yield();
                    ::unlink(name.constData()); // the link (a folder cannot be renamed over one)
                }
                std::rename(parked(i).constData(), name.constData());
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int swaps() const { return m_swaps; }

private:
    QByteArray at(const QString &root, qsizetype i) const { return QFile::encodeName(root + u'/' + m_names.at(i)); }
    QByteArray parked(qsizetype i) const { return QFile::encodeName(m_parking + QStringLiteral("/%1").arg(i)); }

    QString m_site, m_outside, m_parking;
    QStringList m_names;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
};

} // namespace testsupport
