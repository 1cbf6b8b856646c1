/*
 * Runs a zip job on a worker thread and reports it from the main one. A public call stores the
 * job's parameters, then start() resets the flags, ties archive and worker together, arms the
 * timer and starts the thread, where Run picks the task. The archive calls back into ZipProgress,
 * which leaves a snapshot for CheckStatus to forward. Once the body has ended, a tick turns the
 * timer off and closes the archive.
 */
#include "ZipThread.h"

#include <foundation/messenger.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipStoreItem.h>

#include <platform/RuntimeException.h>
#include <platform/Timer.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMetaObject>

#include <exception>

namespace {

// One clock for every worker: at most one snapshot per 10 ms in the whole process.
double microseconds()
{
    // The clock starts at its first use, close to 0. As lastUpdate is 0 too, callbacks in the
    // first 10 ms after that give no snapshot.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(clock.nsecsElapsed()) / 1000.0;
}
double lastUpdate = 0;

} // namespace

std::shared_ptr<ZipThread> ZipThread::Create() { return std::shared_ptr<ZipThread>(new ZipThread()); }

ZipThread::ZipThread() = default;

ZipThread::~ZipThread()
{
    // The thread has to be gone before the members it works on are torn down. After a normal
    // completion zar is already empty and closeProgressWindow returns at once.
    KillAndWait();
    m_Timer.reset();
    closeProgressWindow();
    if (m) {
        const QString item = rootItem();
        if (isError || !bodyEnded)
            m->SendMessage(QStringLiteral("Error"), item.isEmpty() ? QVariant() : QVariant(item));
        else if (!doCompress)
            m->SendMessage(QStringLiteral("Uncompressed"), item);
    }
}

QString ZipThread::rootItem() const
{
    // Compress does not set dest, so a packing job gives an empty text. With dest /tmp/out and
    // root name site the result is /tmp/out/site.
    if (dest.isEmpty())
        return {};
    return rootfileName.isEmpty() ? dest : dest + QLatin1Char('/') + rootfileName;
}

void ZipThread::start(std::shared_ptr<ZipArchive> archive, std::shared_ptr<messenger> receiver,
                      const QString &startMessage)
{
    if (!archive || !receiver)
        throw platform::NilObjectException();
    // Reset before Start, since the thread and the ticks both use them. A stale bodyEnded would
    // make the first tick close the archive under the running job.
    isError = false;
    isDone = false;
    bodyEnded = false;
    errorSent = false;
    zar = std::move(archive);
    m = std::move(receiver);
    zar->AdoptProgressMonitor(shared_from_this());
    // The timer lives on the caller's (main) thread; it holds the worker weakly.
    m_Timer = std::make_unique<platform::Timer>();
    m_Timer->setPeriod(300);
    m_Timer->onAction = [weak = weak_from_this()](platform::Timer &) {
        if (auto self = weak.lock())
            self->CheckStatus();
    };
    m_Timer->setMode(platform::Timer::ModeMultiple);
    m->SendMessage(startMessage, QString());
    Start();
}

void ZipThread::Decompress(std::shared_ptr<ZipArchive> archive, const QString &destination, bool decodeMB,
                           std::shared_ptr<messenger> receiver)
{
    dest = destination;
    decodeMacBinary = decodeMB;
    doCompress = false;
    start(std::move(archive), std::move(receiver), QStringLiteral("Decompression_Started"));
}

void ZipThread::Compress(std::shared_ptr<ZipArchive> archive, const QStringList &list, int mbMode,
                         ZipArchive::MacAliasHandling alias, bool invisibles, std::shared_ptr<messenger> receiver)
{
    items = list;
    mb_mode = mbMode;
    aliasHandling = alias;
    includeInvisibles = invisibles;
    doCompress = true;
    start(std::move(archive), std::move(receiver), QStringLiteral("Compression_Started"));
}

void ZipThread::Run()
{
    ErrorMsg.clear();
    try {
        if (doCompress)
            compressTask();
        else
            decompressTask();
        isDone = true;
    } catch (const platform::ThreadEndException &) {
        // Ending the thread does not count as a job error by itself: isError keeps its value, but
        // the body must still be marked as ended.
        bodyEnded = true;
        throw;
    } catch (const std::exception &) {
        isError = true;
    }
    // Set last: a tick that sees it closes the archive, which the task must no longer be using.
    bodyEnded = true;
}

void ZipThread::setTotal(int64_t total)
{
    mTotalBytes = total;
    mTotalFinished = 0;
}

void ZipThread::showError(const QString &text)
{
    isError = true;
    ErrorMsg = text;
}

void ZipThread::decompressTask()
{
    ZipArchive &a = *zar;
    const int count = a.EntryCount();
    int64_t total = 0;
    int64_t declared = 0;
    for (int i = 1; i <= count; ++i) {
        // Progress counts packed bytes, the space check unpacked ones. A file of 1000 bytes packed
        // into 400 adds 400 to total and 1000 to declared.
        total += a.Entry(i)->CompressedSize();
        if (!a.Entry(i)->IsFolder())
            declared += a.Entry(i)->Size();
    }
    setTotal(total);
    // What the archive says it unpacks to must fit before the first byte is written.
    QString noRoom;
    // Returning here leaves rootfileName empty, which makes closeProgressWindow report Error
    // instead of Uncompressed_Finished.
    if (!ZipConfig::EnoughFreeSpace(dest, declared, noRoom)) {
        showError(noRoom);
        return;
    }
    const platform::FolderItem base(dest);
    auto failure = [](ZipEntry &e, const QString &why) {
        return QStringLiteral("Extraction of \"") + e.RawPath() + QStringLiteral("\" failed: ") + why;
    };
    for (int i = 1; i <= count; ++i) {
        if (m_abort) {
            showError(QStringLiteral("Aborted"));
            return;
        }
        ZipEntry &e = *a.Entry(i);
        if (!e.IsFolder()) {
            const platform::FolderItem target = e.MakeDestination(base, false);
            if (!e.Extract(target, decodeMacBinary, true, false, false)) {
                showError(failure(e, e.ErrorMessage()));
                return;
            }
        }
        platform::Thread::YieldToNext();
    }
    // Folders come after the files, from the last entry back: with site/ as entry 1 and site/a/ as
    // entry 2, the inner one goes first. A failure here is noted and the loop goes on, so the last
    // failure's text is kept.
    for (int i = count; i >= 1; --i) {
        ZipEntry &e = *a.Entry(i);
        if (e.IsFolder()) {
            const platform::FolderItem target = e.MakeDestination(base, false);
            if (!e.Extract(target, true, true, false, false))
                showError(failure(e, e.ErrorMessage()));
        }
        platform::Thread::YieldToNext();
    }
    if (count < 1)
        throw platform::OutOfBoundsException(); // no entry 1: the run fails
    // The item the archive unpacks to is the first component of entry 1's path.
    const QStringList path = a.Entry(1)->Path();
    rootfileName = path.isEmpty() ? QString() : path.first();
    if (!a.Close())
        showError(a.ErrorMessage());
}

void ZipThread::compressTask()
{
    ZipArchive &a = *zar;
    int64_t total = 0;
    for (const QString &item : items) {
        total += a.CalcItemSize(item, mb_mode);
        // isDir follows links, so a link to a folder needs the second test to keep the folder's
        // contents out of the sum.
        if (QFileInfo(item).isDir() && !QFileInfo(item).isSymLink())
            total += a.CalcFolderSize(item, mb_mode, aliasHandling, includeInvisibles);
        platform::Thread::YieldToNext();
    }
    bool noted = false;
    // The limit is 2^31 bytes: 2147483647 still passes, one more is refused before anything is
    // added.
    if (static_cast<double>(total) >= 2147483648.0) {
        showError(QStringLiteral("data exceeds archive limit of 2GB"));
        noted = true;
    } else {
        setTotal(total);
        for (const QString &item : items) {
            // Formats such as EPUB want their mimetype item stored uncompressed. The name is
            // compared without regard to case, and for the listed items, not for what lies inside
            // folders.
            const bool compress = QFileInfo(item).fileName().compare(QLatin1String("mimetype"), Qt::CaseInsensitive) != 0;
            const int index = a.AddItemToRoot(item, mb_mode, compress);
            if (index < 1) {
                showError(a.ErrorMessage());
                noted = true;
                break;
            }
            if (QFileInfo(item).isDir() && !QFileInfo(item).isSymLink() &&
                !a.AddFolderContents(item, a.Entry(index)->RawPath(), mb_mode, aliasHandling, includeInvisibles)) {
                showError(a.ErrorMessage());
                noted = true;
                break;
            }
            platform::Thread::YieldToNext();
        }
    }
    // Close stands first so that it runs even after a noted error; noted then keeps the earlier
    // message from being replaced.
    if (!a.Close() && !noted)
        showError(a.ErrorMessage());
}

void ZipThread::ZipFileError(const platform::FolderItem &, int32_t code, const QString &message, bool &)
{
    isError = true;
    ErrorMsg = QStringLiteral("An error (") + QString::number(code) +
               QStringLiteral(") occured while backing up your website. ") + message;
}

void ZipThread::ZipFileStarting(const platform::FolderItem &, bool &) {}

void ZipThread::ZipProgress(ZipEntry *entry, int64_t total, int64_t done, bool &cancel)
{
    if (m_abort)
        cancel = true;
    const double now = microseconds();
    if (now - lastUpdate > 10000) {
        lastUpdate = now;
        auto snapshot = std::make_shared<platform::Dictionary>();
        snapshot->Value(QStringLiteral("name"), entry ? entry->RawPath() : QString());
        snapshot->Value(QStringLiteral("mTotalBytes"), QVariant::fromValue<qint64>(mTotalBytes));
        // With entries of 400 and 600 bytes, the second one at 150 shows 400 + 150 = 550.
        snapshot->Value(QStringLiteral("mTotalFinished"), QVariant::fromValue<qint64>(mTotalFinished + done));
        data = std::move(snapshot);
    }
    // Added after the snapshot, or the finished entry would be counted twice in it.
    if (done == total)
        mTotalFinished += total;
}

void ZipThread::CheckStatus()
{
    // The ticks go on until the body has ended, whichever of the flags came first.
    if (bodyEnded) {
        m_Timer->setMode(platform::Timer::ModeOff);
        closeProgressWindow();
    }
    if (isError && !errorSent && m) {
        errorSent = true;
        m->SendMessage(QStringLiteral("ZipThread_Error"), ErrorMsg);
    }
    if (data && m)
        m->SendMessage(QStringLiteral("ZipThread_Progress"), QVariant::fromValue(*data));
}

void ZipThread::closeProgressWindow()
{
    // zar is moved out below, so a second call for the same job, such as the destructor's, does
    // nothing.
    if (!zar)
        return;
    if (doCompress) {
        if (m)
            m->SendMessage(QStringLiteral("ZipThread_Finished"), zar->GetZippedFileDestion());
    } else if (!rootfileName.isEmpty()) {
        if (m)
            m->SendMessage(QStringLiteral("Uncompressed_Finished"), rootItem());
    } else if (m) {
        m->SendMessage(QStringLiteral("Error"), QVariant());
    }
    std::shared_ptr<ZipArchive> archive = std::move(zar);
    archive->Close();
    // The archive lets its monitor go; the worker itself goes after this tick, outside its own timer.
    std::shared_ptr<ZipThread> keep = weak_from_this().lock();
    archive->AdoptProgressMonitor(nullptr);
    archive.reset();
    // In the destructor the weak pointer no longer locks, so keep is null and nothing is queued.
    if (keep && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [keep]() mutable { keep.reset(); },
                                  Qt::QueuedConnection);
}
