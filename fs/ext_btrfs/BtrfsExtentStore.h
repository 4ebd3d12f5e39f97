// The extent lists of a BTRFS scan's files, kept packed until the next
// scan: the saver, the preview and the hashing read them long after the
// tree walk. Each extent is a small record of its fields that are not zero
// (and not what the others give: the expanded size is mostly the bytes the
// file takes, the sector mostly where the data's sector lies) in one byte
// array, the records of one file side by side in a run; the runs are
// listed by inode while the inodes come in ascending order (a live tree's
// walk), and through a table of each inode's runs once they do not (old
// leaves of a deep scan, a damaged tree).
#pragma once

#include <QHash>
#include <QtGlobal>

#include <vector>

// Where one file extent item puts a piece of the file.
struct BtrfsExtentNode
{
    static constexpr quint8 kInline = 16;
    static constexpr quint8 kRegular = 32;
    static constexpr quint8 kPreallocated = 48;

    qint64 sector = 0;       // first sector of the stored data (inline: of its leaf), from the volume start; 0 unmapped
    qint64 length = 0;       // stored bytes there (regular: the disk extent's size; inline: the data's)
    qint64 fileOffset = 0;   // where the piece starts in the file
    quint64 dataOffset = 0;  // volume byte offset of the stored data (inline: inside the leaf); 0 unmapped
    quint64 extentOffset = 0; // where the file's bytes start inside the (expanded) extent
    quint64 bytes = 0;       // bytes of the file the piece gives
    quint64 ramBytes = 0;    // the extent's expanded size
    quint16 inlinePosition = 0; // inline data's offset inside the leaf
    quint16 otherEncoding = 0;
    quint8 kind = 0;
    quint8 compression = 0;
    quint8 encryption = 0;
    bool hole = false;       // disk address 0, or preallocated: zeros
    const char *broken = nullptr; // why the item cannot be read (short, beyond its extent, unmapped)
};

class BtrfsExtentStore
{
public:
    // Adds `node` after the extents of `inode` met before. `sectorBytes`:
    // the volume's sector (the store takes the first one it is given).
    void Append(quint64 inode, const BtrfsExtentNode &node, quint32 sectorBytes);
    // A list for `inode`, empty when it has none yet.
    void AddList(quint64 inode);
    // The extents of `inode` in the order they were met (in file order once
    // SortLists has run); false, `out` empty, when it has none.
    bool Extents(quint64 inode, std::vector<BtrfsExtentNode> &out) const;
    bool Contains(quint64 inode) const;
    // Every list sorted by file offset, equal offsets kept in the order met.
    void SortLists();
    // The list of `inode` becomes `extents` (the others stay as they are).
    void Replace(quint64 inode, const std::vector<BtrfsExtentNode> &extents, quint32 sectorBytes);
    // The inodes with a list, ascending.
    std::vector<quint64> Inodes() const;
    qsizetype size() const { return m_inodes; }
    // Room for about `files` more lists without growing.
    void Reserve(quint64 files);
    void Clear();

private:
    struct Run
    {
        quint64 inode = 0;
        quint64 begin = 0; // its first byte in m_bytes; it ends where the next run begins
    };
    static constexpr quint32 kNoRun = 0xFFFFFFFFu;
    quint64 RunEnd(size_t run) const { return run + 1 < m_runs.size() ? m_runs[run + 1].begin : m_bytes.size(); }
    void Encode(const BtrfsExtentNode &node, std::vector<quint8> &out);
    bool DecodeRun(size_t run, std::vector<BtrfsExtentNode> &out) const;
    // The runs of `inode` in the order they were made.
    void RunsOf(quint64 inode, std::vector<quint32> &out) const;
    void ListUnordered();
    // The run `inode`'s next extent goes to: the last one when it is the
    // inode's, else a new one; false when no run can be made.
    bool OpenRun(quint64 inode);
    quint64 BrokenCode(const char *why);

    std::vector<quint8> m_bytes;
    std::vector<Run> m_runs;
    // Once the inodes stop ascending: each inode's newest run, and each
    // run's previous one of the same inode (kNoRun: none).
    bool m_ordered = true;
    QHash<quint64, quint32> m_newestRun;
    std::vector<quint32> m_previousRun;
    std::vector<const char *> m_brokenTexts; // the reasons met, by their code less one
    qsizetype m_inodes = 0;
    quint32 m_sectorBytes = 0;
};
