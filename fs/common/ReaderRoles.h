// The result-building roles that the APFS, BTRFS, HFS+ and ext readers share:
//  - FinalizeDataList: at the end of a scan every folder record of the
//    reader becomes a folder of the tree, breadth first from the root;
//  - CreateLostFolderChildren: folder records whose parent is not in the
//    tree go under "Lost Folders" (NTFS remnants under "NTFS Folders"),
//    their missing parent made as a numbered "Folder <id>" or, on HFS+ and
//    ext, after the reader's own record of that id;
//  - CreateLostFolders: a numbered lost folder for every parent id that
//    children refer to and that never became a folder;
//  - BuildRawDataFolder: a file found by its content under "Raw Data", in
//    one folder per type of at most 2,500 files (JPEG, JPEG1, JPEG2 ...);
//    a deep scan's finds are held (HoldRawFile) and filed when the tree is
//    made, unless the scan listed the same file by name;
//  - GroupNoExtensionFiles: a found file into the File Type view, then
//    hashed when hashing while scanning is on.
//
// The roles are written once here; what differs between the four readers is
// a row of ReaderRoleTraits. A reader owns one ReaderRoles, lends it its
// signals and loop rules (its FileSystemReader base) and implements
// ReaderRoleHost over its own folder records and indexes. The roles keep what
// is theirs for one scan: the known-folder set with the tree items of the
// folders they entered, the folder queue, the once-made roots, the "Raw
// Data" type folders, the extension folders and the pass counter.
#pragma once

#include "fs/common/FixedFolderIds.h"
#include "fs/common/HeldContentFinds.h"
#include "fs/common/RawFileItem.h"
#include "model/ExtensionFolders.h"
#include "model/FileTypeView.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <string_view>
#include <vector>

class FileSystemReader;
class FoundTreeFeed;
struct FoundEntry;
struct FoundTreeNode;

// A "Raw Data" type folder takes the file that made it and this many more.
constexpr quint32 kRawTypeFolderLimit = 2499;

enum class RoleReaderKind : quint8 { Apfs, Btrfs, HfsPlus, Ext };

// How FinalizeDataList opens.
enum class FinalizeOpening : quint8 {
    PhaseTexts,    // phase text and progress maximum unless signature files were filed
    ResetProgress, // ResetProgress, maximum = folder records plus the reader's own count
    BareRoot,      // a bare root entry when the found list is empty; maximum as PhaseTexts
};

struct ReaderRoleTraits
{
    quint32 rootId = 0;
    quint8 fsKind = 0;   // FoundFsKind of the reader's own records
    quint8 rootKind = 0; // ScanRootKind
    const char *deepPhaseText = nullptr;  // null: no phase text
    const char *quickPhaseText = nullptr;
    FinalizeOpening opening = FinalizeOpening::PhaseTexts;
    bool lostPassesInFinalize = false; // FinalizeDataList runs the lost passes itself
    bool lostPassTexts = false;        // "Searching lost folders ..." and "Adding lost folders"
    bool foldersByKind = false;        // own, NTFS and FAT remnant records; missing parents named after a record
    bool deletedFolders = false;       // lost nodes and finalised folders carry the deleted bit
    bool recordFlags = false;          // folders from records copy the record's flags byte
    bool statusOnNewExtension = false; // SetStatusMsg(true) after a new extension folder
    bool hashLeftToSaving = false;     // entries marked for the saving run are not hashed here
    bool stopTakenOverInLostChildren = false; // a stop there ends the pass and is kept for the end
    bool lostFoldersTestStop = true;   // CreateLostFolders ends on a stop request
    bool stopClearedAfterFinalize = false; // FinalizeDataList takes a stop over at its end
    const char *context = "";          // translation context of the texts
};

const ReaderRoleTraits &RoleTraitsOf(RoleReaderKind kind);

// A reader's folder record as the roles read it. `record` is the reader's
// own; the times are the four words of the entry as the reader's format
// puts them (seconds).
struct RoleFolder
{
    void *record = nullptr;
    quint64 id = 0;
    quint64 parentId = 0;
    quint8 kind = 0;          // FoundFsKind: the reader's own, FsNtfs or FsFat
    quint8 flags = 0;         // the record's flags byte
    bool entered = false;     // the record has a result entry
    bool onSelectedPath = false; // the folder lies on the path of a file the category filter kept
    bool directory = true;    // APFS and BTRFS: of the reader's directory type
    quint32 createdLow = 0, createdHigh = 0;
    quint32 modifiedLow = 0, modifiedHigh = 0;
    std::u16string_view name;
};

// One parent id that children refer to (CreateLostFolders), with the kind of
// the referring records.
struct RoleParentRef
{
    quint64 id = 0;
    quint8 kind = 0;
};

// What a reader lends its roles.
class ReaderRoleHost
{
public:
    virtual ~ReaderRoleHost() = default;

    virtual FoundTreeFeed &RoleTreeFeed() = 0;

    // Its folder records in list order (null ends the list), and what the
    // roles read of one.
    virtual void *FirstFolderRecord() = 0;
    virtual void *NextFolderRecord(void *record) = 0;
    virtual RoleFolder DescribeFolder(void *record) = 0;
    virtual void MarkFolderEntered(void *record) = 0;
    // The parent index: the records whose parent id is `parentId` (appended
    // to `out`), and how many records it holds.
    virtual void FolderChildren(quint64 parentId, std::vector<void *> &out) = 0;
    virtual quint64 ParentIndexSize() = 0;
    // HFS+ and ext: whether the reader lists a folder (id, kind) of its own
    // (a parent it lists is waited for), and its record of (id, kind) that
    // names a missing parent (null when none).
    virtual bool ListsFolder(quint64 id, quint8 kind) = 0;
    virtual void *FindFolderRecord(quint64 id, quint8 kind) = 0;
    // The parent ids the reader's children refer to, in its order.
    virtual const std::vector<RoleParentRef> &ReferencedParents() = 0;
    // The reader's running id counter: the next value (the counter moves on).
    virtual quint32 TakeNextId() = 0;
    // The reader's folder-record path for the "Raw Data" folders: a record
    // (id, parent, name) of its own kind on the selected path, registered in
    // its indexes and not yet entered; null when it cannot be made.
    virtual void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) = 0;
    // The reader's file-entry maker: inserts the file entry, which then goes
    // through GroupNoExtensionFiles.
    virtual void MakeFileEntry(FoundEntry &entry, const QString &name) = 0;
    // Frees the folder records with their names and empties the reader's
    // record indexes (the end of FinalizeDataList).
    virtual void FreeFolderRecords() = 0;

    // Hashes a file the File Type view has just taken (while scanning).
    virtual void HashFoundFile(FoundEntry *entry) { Q_UNUSED(entry); }
    // The name test of a scan limited to chosen categories (null: the
    // selected extensions list).
    virtual TypeNameFilter CategoryNameFilter() { return nullptr; }
    // HFS+: what the reader adds to the walk's progress maximum.
    virtual quint64 ExtraProgressCount() { return 0; }
};

class ReaderRoles
{
public:
    ReaderRoles(FileSystemReader &reader, ReaderRoleHost &host, RoleReaderKind kind);

    void FinalizeDataList();
    // The scan's root entry and its folder-tree item, made once.
    void EnsureRoot();
    void CreateLostFolderChildren();
    void CreateLostFolders();
    // A null hit does nothing.
    void BuildRawDataFolder(const RawFileItem *hit);
    // A deep scan's content find, held back until FinalizeDataList files
    // the held ones (HeldContentFinds: a find that starts where a file the
    // scan listed by name starts is that file again and is left out).
    void HoldRawFile(const RawFileItem &hit) { m_heldFinds.Hold(hit); }
    // Files the held finds now (FinalizeDataList does this first).
    void FileHeldRawFiles();
    // The file entry of a "Raw Data" file, as the hosts' MakeFileEntry
    // makes it once the reader's root is there and the reader's own test
    // of the name passed: named RawEntryName(name, entry.id), filed with
    // its parent attached (the extent block copied), then through
    // GroupNoExtensionFiles. The filed entry, or null.
    FoundEntry *FileRawDataEntry(const FoundEntry &entry, const QString &name);
    // False when the entry was not filed (a filtered name, no entry).
    bool GroupNoExtensionFiles(FoundEntry *entry);

    // Everything of one scan starts again (the reader's ResetScanData).
    void ResetScanState();

    const ReaderRoleTraits &Traits() const { return m_traits; }
    // The running counter of the folder passes; the low-memory question is
    // asked before a record when its low six bits are zero.
    quint32 ProgressCounter = 0;
    // Folders that have a result entry, by (id, kind), with their tree item.
    bool IsKnownFolder(quint64 id, quint8 kind) const { return m_known.contains(Key(id, kind)); }
    FoundTreeNode *FolderItem(quint64 id, quint8 kind) const { return m_known.value(Key(id, kind), nullptr); }
    // A signature-found file was filed in this scan.
    bool FiledRawFiles() const { return m_rawDataMade; }
    ExtensionFolderList &ExtensionFolders() { return m_extensionFolders; }

private:
    using FolderKey = QPair<quint64, quint8>;
    struct Waiting
    {
        quint64 pass;
        quint64 position;
        void *record;
        bool operator>(const Waiting &o) const
        {
            return pass != o.pass ? pass > o.pass : position > o.position;
        }
    };

    static FolderKey Key(quint64 id, quint8 kind) { return FolderKey(id, kind); }
    QString Tr(const char *text) const;
    bool Filtered() const;
    bool BeforeRecord();
    bool EnsureKindRoot(quint8 kind);
    quint32 KindRootId(quint8 kind) const;
    quint8 KindOf(quint8 recordKind) const;
    bool ParentPlaced(quint64 id, quint8 kind) const;
    FoundEntry *AddFolder(FoundEntry &entry, const QString &name);
    bool EnterRecord(const RoleFolder &folder, quint64 parentId);
    bool EnterNamedParent(const RoleFolder &child);
    void NoteKnown(quint64 id, quint8 kind, FoundTreeNode *item);
    void NoteEnteredForProgress(quint64 id);
    void ApfsLostChildren();
    void KindLostChildren();
    bool TakeStopOver();

    FileSystemReader &m_reader;
    ReaderRoleHost &m_host;
    const ReaderRoleTraits &m_traits;
    QHash<FolderKey, FoundTreeNode *> m_known;
    std::vector<FolderKey> m_knownOrder; // the known folders in the order they became known
    bool m_lostRootMade = false;
    bool m_ntfsRootMade = false;
    bool m_rawDataMade = false;
    quint32 m_rawDataId = 0;
    struct RawTypeFolder
    {
        quint32 id = 0;
        quint32 count = 0;
    };
    QHash<QString, RawTypeFolder> m_rawTypeFolders;
    QHash<QString, int> m_rawOpenSuffix;
    ExtensionFolderList m_extensionFolders;
    quint64 m_lostEntered = 0;
    HeldContentFinds m_heldFinds;
};
