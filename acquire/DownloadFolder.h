#pragma once

#include <platform/FolderItem.h>

#include <QString>

// The folder a new download (a crawl, an FTP mirror) goes into. A download never writes into a folder that
// already holds files: that folder may be an earlier project's site folder, with edits not yet published.
namespace DownloadFolder {

// A folder taken for one download, held by it while the object lives: no other download, of this process
// or another copy of the application, is given the folder meanwhile. The hold is a lock (flock) on the
// folder's own descriptor, so it ends with the process: a killed download's empty folder is free again.
// Movable, not copyable.
class Claim
{
public:
    Claim() = default;
    ~Claim();
    Claim(Claim &&other) noexcept;
    Claim &operator=(Claim &&other) noexcept;
    Claim(const Claim &) = delete;
    Claim &operator=(const Claim &) = delete;

    bool isNull() const { return m_folder.isNull(); }
    const platform::FolderItem &folder() const { return m_folder; }
    // This download made the folder (it was missing), rather than taking an empty one that was there.
    bool made() const { return m_made; }
    // The folder has a number after the usual name ("name 2"): its project's file is named after it.
    bool numbered() const { return m_numbered; }

    // For a download that did not happen (the remote folder could not be listed, Stop before the first
    // file): the folder is removed when this download made it and nothing came into it, so the next download
    // takes the same name; a folder that was there before, or one with files, stays. The hold ends.
    void giveBack();
    // The hold ends; the folder stays as it is.
    void reset();

private:
    friend Claim Take(const platform::FolderItem &parent, const QString &name);

    platform::FolderItem m_folder;
    int m_fd = -1; // the folder, locked
    bool m_made = false;
    bool m_numbered = false;
};

// `name` (one file name) below `parent` when it is missing or an empty folder (its first entry tells), else the
// first of "name 2", "name 3", ... that is. A candidate is taken only with its lock: a folder another download holds (its mkdir
// just made it, or it took it empty) is passed over. One that exists is taken only when it is a folder of its
// own (not a link) with nothing in it, not even a hidden file. The takes in one parent folder are one at a
// time across processes (a lock on the parent), so a folder made by one download is locked by it before
// another looks at it. Every name, the first too, is cut (at a whole character) to fit within one 255-byte
// file name with its number. Nil when `parent` is missing or nothing can be made there.
// A folder passed over because it holds files, and held by no other download, has the copies a killed download
// left in its tree removed (the crawl's page copies, the safe writer's and the FTP mirror's ".<name>.XXXXXX.part":
// regular files by the leftover sweep's rules of age and lock, links never followed), once per process, off the
// caller's thread: a killed download's folder belongs to no project, whose opening would sweep it.
Claim Take(const platform::FolderItem &parent, const QString &name);

// Returns once the sweeps that takes started have ended.
void WaitForSweeps();

// The candidate names in the order Take tries them: "name", "name 2", ... (index 0, 1, ...).
QString Candidate(const QString &name, int index);

} // namespace DownloadFolder
