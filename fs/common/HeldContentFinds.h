// The files a deep scan finds by their content, held back until the scan has
// listed what it finds by name. A deep scan meets most files of a formatted
// volume twice: by what is left of its entry (a lost folder, an old MFT
// record, an inode its folder's block names) and by the signature its first
// bytes carry. The entry's file is the whole one (its name, its folder, its
// size and, for a fragmented file, every piece of it); the content find is a
// guess of one run from the same first sector. So a held find is filed only
// when no file the scan listed starts where it starts, and the same file is
// listed once, by its name.
//
// The test is the first data byte on the source, as the reader's saver reads
// it (FileSystemReader::FirstDataByte): a find inside another file's data is
// kept, since a deleted file's old clusters may hold a newer file that only
// its content still names. Files found by name are taken from the found list
// when the finds are let go, whatever order the scan met both in. The
// previews a photo's content showed (its extent words) go to the file found
// by name when that has none.
#pragma once

#include "fs/common/RawFileItem.h"

#include <QString>

#include <functional>
#include <vector>

class FileSystemReader;

class HeldContentFinds
{
public:
    // Keeps a copy of the item (its display name too) for Release.
    void Hold(const RawFileItem &item);
    bool Empty() const { return m_held.empty(); }
    size_t Size() const { return m_held.size(); }
    // Hands every held item to `file`, in the order they were held, but for
    // those whose data starts at the first data byte of a file in the found
    // list (a file entry of some size: a folder, an empty file or one whose
    // place is unknown never matches). `fsKind` is the kind the reader files
    // its content finds as, for their first bytes. A left-out item's
    // previews go to the file it matched, when that has no extent block.
    // Empties the list; returns how many items were left out.
    quint64 Release(FileSystemReader &reader, quint8 fsKind, const std::function<void(const RawFileItem &)> &file);
    // Forgets the held items (a scan that ends without its tree).
    void Clear() { m_held.clear(); }

private:
    struct Held
    {
        RawFileItem item;
        QString name;
        bool named = false; // item.displayName pointed at a name
    };
    std::vector<Held> m_held;
};
