#pragma once

#include <platform/FolderItem.h>

#include <QString>

// The folder a new download (a crawl, an FTP mirror) goes into. A download never writes into a folder that
// already holds files: that folder may be an earlier project's site folder, with edits not yet published.
namespace DownloadFolder {

// The download that writes into a folder: each leaves copies of its own shapes where it writes.
enum class Writer {
    Crawl,  // page copies (".orvanta-download*.part") in any folder of the site, robots.txt's safe copy at its top
    Mirror, // the FTP mirror's ".<name>.XXXXXX.part" in any folder of the tree
};

// The small hidden file a download leaves at the top of the folder it takes, naming its writer: only a folder that
// carries it is ever swept.
inline constexpr char kMarkName[] = ".orvanta-download";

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
    // file): when nothing came into the folder its mark goes, and the folder too when this download made it, so
    // the next download takes the same name; a folder that was there before stays as it was, one with files as
    // it is. The hold ends.
    void giveBack();
    // The hold ends; the folder stays as it is.
    void reset();

private:
    friend Claim Take(const platform::FolderItem &parent, const QString &name, Writer writer, QString *why);

    platform::FolderItem m_folder;
    int m_fd = -1; // the folder, locked
    bool m_made = false;
    bool m_numbered = false;
};

// `name` (one file name) below `parent` when it is missing or an empty folder (its first entry tells), else the
// first of "name 2", "name 3", ... that is. A candidate is taken only with its lock: a folder another download holds
// (its mkdir just made it, or it took it empty) is passed over. One that exists is taken only when it is a folder of
// its own (not a link) with nothing in it, not even a hidden file, but a download's mark. The takes in one parent
// folder are one at a time across processes (a lock on the parent), so a folder made by one download is locked by it
// before another looks at it. Every name, the first too, is cut (at a whole character) to fit within one 255-byte
// file name with its number. The folder taken gets the mark of `writer` (kMarkName) at its top.
// A take holds two descriptors at most, whatever the number of folders it passes over, and makes a folder only
// where it can open and judge it: when a candidate cannot be opened (no descriptor left, say) the take ends there,
// nil, with `why` saying what failed and nothing made. Nil also when `parent` is missing or nothing can be made.
// A folder passed over because it holds files is swept, when it carries a download's mark and no other download
// holds it: the copies its writer leaves, of that writer's exact name shapes and only where it writes them, go
// (regular files by the leftover sweep's rules of age and lock, links never followed), once per process, off the
// caller's thread: a killed download's folder belongs to no project, whose opening would sweep it. A folder without
// the mark (the user's own, an earlier version's download) is never swept.
Claim Take(const platform::FolderItem &parent, const QString &name, Writer writer, QString *why = nullptr);

// Returns once the sweeps that takes started have ended.
void WaitForSweeps();

// The candidate names in the order Take tries them: "name", "name 2", ... (index 0, 1, ...).
QString Candidate(const QString &name, int index);

} // namespace DownloadFolder
