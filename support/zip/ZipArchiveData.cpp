#include "ZipArchiveData.h"

#include "ZipEntry.h"

#include <platform/Thread.h>

QByteArray ZipArchiveData::nameKey(const QByteArray &storedName)
{
    return storedName.endsWith('/') ? storedName.chopped(1) : storedName;
}

void ZipArchiveData::mergeDittoEntries(NameTable &names)
{
    static const QByteArray kFolder("__MACOSX/");
    for (int i = EntryUBound(); i >= 1; --i) {
        const std::shared_ptr<ZipEntry> entry = entries_1[i];
        if (!entry->z_hasDittoName())
            continue;
        QByteArray name = entry->z_origEncodedName();
        bool inFolder = false;
        if (name.left(kFolder.size()).toUpper() == kFolder) {
            name.remove(0, kFolder.size());
            inFolder = true;
        }
        if (inFolder && (name.isEmpty() || name.endsWith('/'))) {
            entries_1.erase(entries_1.begin() + i);
            continue;
        }
        const QByteArray slashed = '/' + name;
        const qsizetype at = slashed.lastIndexOf("/._");
        if (at < 0)
            continue;
        // "a/._b" names "a/b", "._b" names "b".
        const QByteArray partnerName = slashed.mid(1, at) + slashed.mid(at + 3);
        const auto found = names.find(nameKey(partnerName));
        if (found == names.end() || found.value() == entry)
            continue;
        const std::shared_ptr<ZipEntry> partner = found.value();
        names.erase(found);
        entries_1.erase(entries_1.begin() + i);
        partner->z_setAppleDoubleEntry(entry);
        dittoFormat = true;
        platform::Thread::YieldToNext();
    }
}
