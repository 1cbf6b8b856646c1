#pragma once

#include "FTPAction.h"

#include <platform/SiteFolder.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class FTPTransfer;
class LocalFolder;

// Fetches one remote file into a local file or into memory, fresh or resumed (REST). It changes to the
// file's directory when the session is elsewhere and back at the end. A fresh download into a file goes
// to a temporary file beside it, which replaces the file only after 226 and only when the bytes that
// came are as many as SIZE (or the listing) announced: a failure, abort, time-out or a transfer cut
// short with a clean 226 leaves the old file as it was; so does a download of a file whose size nobody
// told (no SIZE, no size in the 150 reply or the listing), when there is an old file. Every download
// goes in binary (TYPE I); text has its line ends converted here (CR LF to LF), so its size is checked exactly too. A text download
// cannot resume (the offsets of the two sides differ): it starts again from 0. Nothing is written
// through a local symbolic link. Offsets are 64-bit.
class DownloadAction : public FTPAction
{
public:
    DownloadAction(const QString &remotePath, const QString &localFile, bool customMode, bool isText, bool resume,
                   qint64 offset);
    ~DownloadAction() override;

    QString Path() const { return m_path; }
    QString File() const { return m_file; }
    bool Resumed() const { return m_resume; }
    bool CustomMode() const { return m_custom; }
    bool IsText() const { return m_text; }
    QByteArray Data() const { return m_data; }
    qint64 Offset() const { return m_offset; }
    // The size the listing gave (a tree download): it stands for SIZE, which is then not asked.
    void SetExpectedSize(qint64 size) { m_expected = size; }
    // Opens the folder the file goes into (a tree download opens each level from its parent's
    // descriptor), and the file's name there. Called when the transfer starts; the folder is held only
    // until the action ends, so a long queue holds no descriptor for each file waiting. Without it the
    // folder of the local path is opened.
    using FolderOpener = std::function<std::shared_ptr<LocalFolder>(QString *error)>;
    void SetLocalFolder(FolderOpener open, const QString &name);
    void Abandon() override;

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next,
                     QString &message) override;

private:
    FTPCommandPtr transfer(QString &message);
    FTPCommandPtr afterDirectory(QString &message);
    bool back(FTPStatus &status, FTPCommandPtr &next);
    bool finish(const FTPResponse &response);
    bool openTarget();
    void fail(const QString &why);
    void closeTarget();
    void dropTemporary();

    QString m_path;
    QString m_file;
    bool m_resume = false;
    bool m_custom = false;
    QString m_name;
    QString m_directory;
    QString m_initial;
    bool m_text = false;
    QByteArray m_data;
    qint64 m_offset = 0;
    FolderOpener m_open;
    std::shared_ptr<LocalFolder> m_folder;
    QString m_leaf;          // the file's name in m_folder
    QByteArray m_temporary;  // the temporary copy's name in m_folder
    int m_fd = -1;           // the file written: the temporary copy, or the file itself when resuming
    qint64 m_expected = -1;
    std::shared_ptr<FTPTransfer> m_transfer;
};

// Stores one remote file from a local file or from bytes: STOR under its final name, or APPE to go on
// after the bytes the server already has (falling back to SIZE, REST and STOR when APPE is refused).
// A text upload cannot resume: it is stored again from the start.
class UploadAction : public FTPAction
{
public:
    UploadAction(const QString &remotePath, const QString &localFile, const QByteArray &data, bool customMode,
                 bool isText, bool resume);

    QString RemotePath() const { return m_path; }
    QString LocalFile() const { return m_file; }
    bool ResumeTransfer() const { return m_resume; }
    bool CustomMode() const { return m_custom; }
    bool IsText() const { return m_text; }
    QByteArray RawData() const { return m_data; }
    // Reads the file through this descriptor (opened by the caller, kept open by the action) rather than
    // opening LocalFile() by its path, which then only names it.
    void SetSource(std::shared_ptr<const platform::UniqueFd> source) { m_source = std::move(source); }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next,
                     QString &message) override;

private:
    FTPCommandPtr transfer(const QString &verb, const QString &name, qint64 offset, QString &message);
    bool back(FTPStatus &status, FTPCommandPtr &next);

    QString m_file;
    QString m_path;
    bool m_resume = false;
    bool m_custom = false;
    QString m_name;
    QString m_directory;
    QString m_initial;
    bool m_text = false;
    QByteArray m_data;
    std::shared_ptr<const platform::UniqueFd> m_source;
    qint64 m_offset = 0;
    QString m_sentName;   // the name the first transfer command used
};
