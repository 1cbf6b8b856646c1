#pragma once

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipProgressNotifier.h>

#include <platform/Dictionary.h>
#include <platform/Thread.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>

class messenger;
namespace platform {
class Timer;
}

// Runs one zip job in the background: extracts every entry of an archive into a folder, or adds disk items at
// an archive's root. The worker only sets flags, counters and a progress snapshot; a 300 ms timer on the main
// thread reads them and sends the messages, and the final one ("Uncompressed" or "Error") is sent when the
// worker goes.
//
// Made with Create and then left alone by the caller: the archive holds the worker as its monitor and the
// worker holds the archive, until the completion step closes the archive and ends that cycle.
class ZipThread final : public platform::Thread,
                        public ZipProgressNotifier,
                        public std::enable_shared_from_this<ZipThread>
{
public:
    static std::shared_ptr<ZipThread> Create();
    ~ZipThread() override;

    void Decompress(std::shared_ptr<ZipArchive> archive, const QString &dest, bool decodeMacBinary,
                    std::shared_ptr<messenger> receiver);
    void Compress(std::shared_ptr<ZipArchive> archive, const QStringList &items, int mbMode,
                  ZipArchive::MacAliasHandling aliasHandling, bool includeInvisibles,
                  std::shared_ptr<messenger> receiver);

    // Asks the running job to stop at its next entry or block; it then ends in error (the last message is
    // "Error"), so the completion step still runs and the worker goes. Any thread.
    void Abort() { m_abort = true; }

    void ZipProgress(ZipEntry *entry, int64_t total, int64_t done, bool &cancel) override;
    void ZipFileStarting(const platform::FolderItem &item, bool &abort) override;
    void ZipFileError(const platform::FolderItem &item, int32_t code, const QString &message, bool &stop) override;

    // One status tick (the timer's action).
    void CheckStatus();
    platform::Timer *StatusTimer() const { return m_Timer.get(); }

protected:
    void Run() override;

private:
    ZipThread();
    void start(std::shared_ptr<ZipArchive> archive, std::shared_ptr<messenger> receiver, const QString &startMessage);
    void decompressTask();
    void compressTask();
    void showError(const QString &text);
    void setTotal(int64_t total);
    void closeProgressWindow();
    QString rootItem() const;

    bool decodeMacBinary = false;
    QString dest;
    bool doCompress = false;
    int64_t mTotalFinished = 0;
    ZipArchive::MacAliasHandling aliasHandling = ZipArchive::AliasAsFile;
    int mb_mode = 0;
    QStringList items;
    int64_t mTotalBytes = 0;
    std::shared_ptr<ZipArchive> zar;
    bool includeInvisibles = false;

public:
    std::shared_ptr<messenger> m;

private:
    QString rootfileName;
    bool isError = false;
    std::unique_ptr<platform::Timer> m_Timer;
    bool isDone = false;
    bool bodyEnded = false;
    bool errorSent = false;
    QString ErrorMsg;
    std::shared_ptr<const platform::Dictionary> data;
    std::atomic<bool> m_abort{false};
};
