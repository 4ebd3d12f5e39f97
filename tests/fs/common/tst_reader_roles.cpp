// The result-building roles of the APFS, BTRFS, HFS+ and ext readers on a
// scripted reader (folder records in memory, no disk) through the real
// model and a tree feed standing in for the result page: the finalising
// walk and its stop, lost folders and their missing parents, the category
// filter, the low-memory question, "Raw Data" type folders, the File Type
// filing with its hashing, and the lost-folder passes against plain whole
// passes (same result and order, a few visits per record).
#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "fs/common/MemoryLoad.h"
#include "fs/common/ReaderRoles.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <deque>
#include <memory>

namespace {

// One scripted folder record. The tests fill it positionally in the order id, parent, kind, flags,
// entered, onPath, listed, name, so a new field placed before name shifts every such initialiser.
// The index is set by Add and is left out there.
struct Folder
{
    quint64 id = 0;
    quint64 parent = 0;
    quint8 kind = 0; // 0: the reader's own
    quint8 flags = 0;
    bool entered = false;
    bool onPath = false;
    bool listed = true; // the reader lists this folder (a parent worth waiting for)
    QString name;
    // Position in Records, set by Add; NextFolderRecord steps from it, so records must not be
    // removed or reordered one by one.
    size_t index = 0;
};

// A reader whose folder records are a script; it counts how often the roles
// look at a record.
class ScriptedReader : public FileSystemReader, public ReaderRoleHost
{
public:
    // The reader passes itself twice, as the FileSystemReader and as the ReaderRoleHost. Members
    // are built in declaration order, so Feed exists at this point but Records and the two indexes
    // do not: the host calls work once construction has ended.
    explicit ScriptedReader(RoleReaderKind kind) : Roles(*this, *this, kind) {}

    FoundTreeFeed Feed;
    ReaderRoles Roles;
    // A deque, because appending to it leaves the addresses of existing elements valid. ByParent,
    // ById and the void pointers handed to the roles all point into it while AddFolderRecord may
    // still append.
    std::deque<Folder> Records;
    QMultiHash<quint64, Folder *> ByParent;
    QHash<QPair<quint64, quint8>, Folder *> ById;
    std::vector<RoleParentRef> Parents;
    // Ids handed out start far above every id the tests give their own records (the long chain
    // ends at 100009), so a created folder cannot collide with a scripted one.
    quint32 NextId = 100000000;
    quint64 Visits = 0;
    std::function<void(quint64)> OnVisit;
    int Hashed = 0;
    bool Freed = false;

    // Kind 0 is replaced before the record is indexed, since ById is keyed by id and kind; a later
    // change to either field would leave the index stale. The returned reference stays valid until
    // FreeFolderRecords.
    Folder &Add(Folder f)
    {
        if (f.kind == 0)
            f.kind = Roles.Traits().fsKind;
        f.index = Records.size();
        Records.push_back(f);
        ByParent.insert(f.parent, &Records.back());
        // The first record of an id and kind wins; a later duplicate is still walked and still
        // listed under its parent, but is not found by id.
        if (!ById.contains({f.id, f.kind}))
            ById.insert({f.id, f.kind}, &Records.back());
        return Records.back();
    }

    FoundTreeFeed &RoleTreeFeed() override { return Feed; }
    void *FirstFolderRecord() override { return Records.empty() ? nullptr : &Records.front(); }
    void *NextFolderRecord(void *record) override
    {
        // The size is read afresh at each step, so a record appended during a walk is reached by
        // that same walk.
        const size_t next = static_cast<Folder *>(record)->index + 1;
        return next < Records.size() ? &Records[next] : nullptr;
    }
    RoleFolder DescribeFolder(void *record) override
    {
        // Every look at a record passes here, which makes Visits the cost measure the tests bound
        // at three per record. The hook runs after the count is raised, so its first call gets 1.
        ++Visits;
        if (OnVisit)
            OnVisit(Visits);
        const Folder *f = static_cast<Folder *>(record);
        RoleFolder r;
        r.record = record;
        r.id = f->id;
        r.parentId = f->parent;
        r.kind = f->kind;
        r.flags = f->flags;
        r.entered = f->entered;
        r.onSelectedPath = f->onPath;
        r.createdLow = quint32(f->id) + 7;
        // The view borrows the text held by the record and is good for as long as the record
        // exists and its name is unchanged.
        r.name = std::u16string_view(reinterpret_cast<const char16_t *>(f->name.utf16()), size_t(f->name.size()));
        return r;
    }
    void MarkFolderEntered(void *record) override { static_cast<Folder *>(record)->entered = true; }
    void FolderChildren(quint64 parentId, std::vector<void *> &out) override
    {
        QList<Folder *> children = ByParent.values(parentId);
        // QMultiHash returns the values of one key newest first; reversing gives back the order in
        // which the records were added, which the order comparison in sameAsWholePasses relies on.
        std::reverse(children.begin(), children.end());
        for (Folder *f : children)
            out.push_back(f);
    }
    quint64 ParentIndexSize() override { return quint64(ByParent.size()); }
    // The root has no record of its own and so is answered by id. For any other folder, an id with
    // no record and a record marked as not listed give the same answer: no parent worth waiting
    // for.
    bool ListsFolder(quint64 id, quint8 kind) override
    {
        if (id == Roles.Traits().rootId && kind == Roles.Traits().fsKind)
            return true;
        const Folder *f = ById.value({id, kind});
        return f && f->listed;
    }
    void *FindFolderRecord(quint64 id, quint8 kind) override { return ById.value({id, kind}); }
    const std::vector<RoleParentRef> &ReferencedParents() override { return Parents; }
    quint32 TakeNextId() override { return NextId++; }
    // The new record has no kind, so Add gives it the reader's own. It is put on the selected path
    // so that a category filter based on that mark does not drop it.
    void *AddFolderRecord(quint32 id, quint32 parentId, const QString &name) override
    {
        Folder f;
        f.id = id;
        f.parent = parentId;
        f.onPath = true;
        f.name = name;
        return &Add(f);
    }
    void MakeFileEntry(FoundEntry &entry, const QString &name) override
    {
        // The first file of an empty model brings the root entry with it, so tests that file
        // entries directly need no set-up call.
        if (!gApp.FoundListHead)
            CreateRootEntry(Roles.Traits().rootKind);
        FoundEntry *e = FileAttachedFoundRecord(entry, NameView(name));
        // On failure QVERIFY leaves this function, so the grouping call below never receives a
        // null entry from here.
        QVERIFY(e);
        Roles.GroupNoExtensionFiles(e);
    }
    // The two hashes hold pointers into Records, so all three are emptied together. Freed lets a
    // test tell that the roles released the records even after a stop.
    void FreeFolderRecords() override
    {
        Records.clear();
        ByParent.clear();
        ById.clear();
        Freed = true;
    }
    void HashFoundFile(FoundEntry *) override { ++Hashed; }
};

QString NameOf(const FoundEntry *e)
{
    // Accepts a null entry or a null name and gives an empty string. The name has to end in a zero
    // unit, as no length is passed.
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

// Paths of the folder tree below the root (File Type folders left out).
QStringList Tree(quint32 rootId)
{
    // A multi-hash, since folders of different kinds may share an id.
    QMultiHash<quint32, const FoundEntry *> folders;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == 0)
            folders.insert(e->id, e);
    QStringList out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // The list head is the root itself; folders and category entries of the File Type view are
        // not part of the folder tree.
        if (e == gApp.FoundListHead || (IsFolderEntry(*e) && e->typeState != 0) || e->typeState == kTypeLevelCategory)
            continue;
        QString path = NameOf(e);
        quint32 parent = e->parentId;
        // The guard ends the climb after 64 ancestors, so a parent cycle in the model yields a
        // wrong path and a failed comparison rather than a hang.
        for (int guard = 0; parent != rootId && guard < 64; ++guard) {
            const FoundEntry *p = nullptr;
            for (const FoundEntry *c : folders.values(parent))
                if (c->fsKind == e->fsKind || !p)
                    p = c;
            if (!p) {
                path = QStringLiteral("<missing %1>/").arg(parent) + path;
                break;
            }
            path = NameOf(p) + QLatin1Char('/') + path;
            parent = p->parentId;
        }
        out << path;
    }
    // Sorting makes the result independent of entry order, so expected lists must be written in
    // sorted order as well. Duplicates stay in the list.
    out.sort();
    return out;
}

// gApp is shared by all tests of the process, and init() calls this before every data row. A
// global that a test changes therefore needs a value here, or it leaks into the next row.
void ResetScan()
{
    ClearFoundModel();
    gApp.RootFolderItemCreated = 0;
    gApp.ScanStopRequested = 0;
    gApp.ScanWasStopped = 0;
    gApp.LowMemoryStop = 0;
    gApp.LowMemoryNoAsk = 0;
    gApp.LowMemoryWarningEnabled = 0;
    // The low-memory test reports a load of 95 against this threshold; the warning itself is off
    // by default and is switched on there.
    gApp.LowMemoryThreshold = 90;
    gApp.ScanRunning = 1;
    gApp.DeepScanFlag = 1;
    gApp.QuickScanFlag = 0;
    gApp.HashDuringScanningOn = 0;
    gApp.HashDuringSavingOn = 0;
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.RawFileExt.clear();
}

// The reader's own closing order: APFS and BTRFS finalise (the lost passes
// inside), HFS+ and ext run the lost passes first.
void CloseScan(ScriptedReader &r)
{
    // FinalizeDataList leaves the folder records freed, so for readers whose lost passes are
    // separate they have to run before it.
    if (!r.Roles.Traits().lostPassesInFinalize) {
        r.Roles.CreateLostFolderChildren();
        r.Roles.CreateLostFolders();
    }
    r.Roles.FinalizeDataList();
}

constexpr quint64 kRoot = ~0ull; // stands for the reader's root id in the rows

} // namespace

// Lets QVariant carry the enum, which the "kind" data column and QFETCH need.
Q_DECLARE_METATYPE(RoleReaderKind)

class TstReaderRoles : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedReader> m_reader;

    // m_reader keeps ownership, so the returned reference is valid until cleanup() or the next
    // call. The File Type view is cleared against the new feed, so no type folders of an earlier
    // row remain.
    ScriptedReader &Reader(RoleReaderKind kind)
    {
        m_reader = std::make_unique<ScriptedReader>(kind);
        ClearFileTypeView(m_reader->Feed);
        return *m_reader;
    }

    static void AddColumns()
    {
        QTest::addColumn<RoleReaderKind>("kind");
    }

private slots:
    void init() { ResetScan(); }
    // QtTest runs this after a failed test as well. The memory hook goes first, and the view and
    // the model are cleared while the reader and its feed still exist; the reader is destroyed
    // last.
    void cleanup()
    {
        SetMemoryLoadHook({});
        if (m_reader)
            ClearFileTypeView(m_reader->Feed);
        ClearFoundModel();
        m_reader.reset();
    }

    // One table of record sets, each closed by every reader column.
    // Records: "id:parent:name[:flags]" where flags are n (NTFS kind),
    // u (not listed by the reader), p (on the selected path), e (entered).
    void lostFolders_data()
    {
        QTest::addColumn<RoleReaderKind>("kind");
        QTest::addColumn<QStringList>("records");
        // Parent ids handed out through ReferencedParents, apart from those the folder records
        // name themselves.
        QTest::addColumn<QList<int>>("referenced");
        QTest::addColumn<bool>("photosOnly");
        QTest::addColumn<QStringList>("tree");
        const QStringList orphans{"10:50:A", "11:50:B", "12:60:C"};
        const QStringList orphanTree{"Lost Folders", "Lost Folders/Folder 50", "Lost Folders/Folder 50/A",
                                     "Lost Folders/Folder 50/B", "Lost Folders/Folder 60",
                                     "Lost Folders/Folder 60/C"};
        const struct { RoleReaderKind kind; const char *name; } columns[] = {
            {RoleReaderKind::Apfs, "APFS"}, {RoleReaderKind::Btrfs, "BTRFS"},
            {RoleReaderKind::HfsPlus, "HFS+"}, {RoleReaderKind::Ext, "ext"}};
        for (const auto &c : columns) {
            // Readers that tell folders apart by kind as well as id give another tree in some
            // rows, so the expectation is chosen by this trait and not by the reader's name.
            const bool byKind = RoleTraitsOf(c.kind).foldersByKind;
            auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(c.name, what))); };
            // 50 and 60 are also parents of records, and 70 is referenced twice without any record
            // below it: each still gets exactly one numbered folder.
            row("orphans only, one folder per distinct parent")
                << c.kind << orphans << QList<int>{50, 70, 70, 60} << false
                << orphanTree + QStringList{"Lost Folders/Folder 70"};
            // The word "root" is replaced by the reader's own root id in lostFolders(), as that id
            // depends on the reader.
            row("a tree from the root with one orphan")
                << c.kind << QStringList{"20:root:Docs", "21:20:Work", "22:21:Old", "23:90:Stray"} << QList<int>{}
                << false
                << QStringList{"Docs", "Docs/Work", "Docs/Work/Old", "Lost Folders", "Lost Folders/Folder 90",
                               "Lost Folders/Folder 90/Stray"};
            // Folder 50 must be missing too: a parent is not to be created for a child that the
            // filter drops.
            row("photo-only filter: unmarked folder and its parent left out")
                << c.kind << QStringList{"10:50:A", "11:60:B:p"} << QList<int>{} << true
                << QStringList{"Lost Folders", "Lost Folders/Folder 60", "Lost Folders/Folder 60/B"};
            // Record 40 is not listed, so C counts as an orphan. By-kind readers then enter that
            // record under its real name, directly below "Lost Folders" and without a "Folder
            // 999"; the others make a numbered folder.
            row("missing parent that the reader holds a record of")
                << c.kind << QStringList{"12:40:C", "40:999:Pics:u"} << QList<int>{} << false
                << (byKind ? QStringList{"Lost Folders", "Lost Folders/Pics", "Lost Folders/Pics/C"}
                           : QStringList{"Lost Folders", "Lost Folders/Folder 40", "Lost Folders/Folder 40/C"});
            row("NTFS remnant record")
                << c.kind << QStringList{"30:77:N:n"} << QList<int>{} << false
                << (byKind ? QStringList{"NTFS Folders", "NTFS Folders/Folder 77", "NTFS Folders/Folder 77/N"}
                           : QStringList{"Lost Folders", "Lost Folders/Folder 77", "Lost Folders/Folder 77/N"});
            // Top's parent is one of the fixed ids: it ends up directly below "Lost Folders", and
            // none of the three referenced ids leaves a "Folder n".
            row("fixed ids get no numbered folder")
                << c.kind << QStringList{"31:2147483647:Top"} << QList<int>{2147483647, 16777214, 16777212}
                << false
                << QStringList{"Lost Folders", "Lost Folders/Top"};
            row("a folder that is its own parent")
                << c.kind << QStringList{"33:33:Self"} << QList<int>{} << false
                << QStringList{"Lost Folders", "Lost Folders/Self"};
            // X and Y name each other as parent. By-kind readers see two listed parents and enter
            // neither record. The others make "Folder 35" for X, and Y, whose id is 35, is then
            // not entered a second time.
            row("an orphan cycle ends")
                << c.kind << QStringList{"34:35:X", "35:34:Y"} << QList<int>{} << false
                << (byKind ? QStringList{} : QStringList{"Lost Folders", "Lost Folders/Folder 35",
                                                           "Lost Folders/Folder 35/X"});
        }
    }
    void lostFolders()
    {
        QFETCH(RoleReaderKind, kind);
        QFETCH(QStringList, records);
        QFETCH(QList<int>, referenced);
        QFETCH(bool, photosOnly);
        QFETCH(QStringList, tree);
        ScriptedReader &r = Reader(kind);
        const quint32 root = r.Roles.Traits().rootId;
        for (const QString &text : records) {
            const QStringList p = text.split(QLatin1Char(':'));
            Folder f;
            f.id = p[0].toULongLong();
            f.parent = p[1] == QLatin1String("root") ? root : p[1].toULongLong();
            f.name = p[2];
            // Rows without flags have three parts; value(3) then gives an empty string, which
            // means own kind, listed, not on the path and not entered.
            const QString flags = p.value(3);
            f.kind = flags.contains(QLatin1Char('n')) ? quint8(FsNtfs) : quint8(0);
            f.listed = !flags.contains(QLatin1Char('u'));
            f.onPath = flags.contains(QLatin1Char('p'));
            f.entered = flags.contains(QLatin1Char('e'));
            r.Add(f);
        }
        // The step through quint32 keeps the value at 32 bits; a negative int widened directly
        // would fill the upper half with ones.
        for (int id : referenced)
            r.Parents.push_back({quint64(quint32(id)), r.Roles.Traits().fsKind});
        // Replaces the default category set by ResetScan with the photo category alone. It has to
        // be in place before the closing passes run.
        if (photosOnly)
            gApp.ScanCategoryFlags = {0, 0, 0, 1, 0, 0, 0, 0};
        CloseScan(r);
        QCOMPARE(Tree(root), tree);
        QVERIFY(r.Freed);
        QVERIFY(!gApp.ScanStopRequested);
        // Every folder entry is unique by id and kind, and counted once.
        QSet<QPair<quint32, quint8>> seen;
        quint32 folders = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            // The root is skipped because FoundFolderCount does not include it.
            if (!IsFolderEntry(*e) || e == gApp.FoundListHead)
                continue;
            ++folders;
            QVERIFY2(!seen.contains({e->id, e->fsKind}), qPrintable(NameOf(e)));
            seen.insert({e->id, e->fsKind});
            // The APFS reader marks its lost and finalised folders deleted.
            QCOMPARE(IsDeletedEntry(*e), kind == RoleReaderKind::Apfs);
        }
        QCOMPARE(gApp.FoundFolderCount, folders);
    }

    // A stop while the walk runs: what was entered stays; APFS and BTRFS
    // leave the lost passes out; the records are freed; HFS+ keeps the stop
    // for the completion and clears the request for its later phases.
    void stopDuringWalk_data()
    {
        AddColumns();
        QTest::newRow("APFS") << RoleReaderKind::Apfs;
        QTest::newRow("BTRFS") << RoleReaderKind::Btrfs;
        QTest::newRow("HFS+") << RoleReaderKind::HfsPlus;
        QTest::newRow("ext") << RoleReaderKind::Ext;
    }
    void stopDuringWalk()
    {
        QFETCH(RoleReaderKind, kind);
        ScriptedReader &r = Reader(kind);
        const quint32 root = r.Roles.Traits().rootId;
        r.Add({10, root, 0, 0, false, false, true, QStringLiteral("A")});
        r.Add({11, root, 0, 0, false, false, true, QStringLiteral("B")});
        r.Add({12, root, 0, 0, false, false, true, QStringLiteral("C")});
        // Its parent 88 does not exist, so any lost pass would add "Lost Folders" to the tree.
        // FinalizeDataList is called directly here, so for APFS and BTRFS the missing folder shows
        // that their built-in passes were left out.
        r.Add({13, 88, 0, 0, false, false, true, QStringLiteral("Orphan")});
        // A stop pending at the start is taken over: the tree is still built.
        gApp.ScanStopRequested = 1;
        r.OnVisit = [](quint64 visits) {
            // The stop is raised from inside the description of a record, as a request arriving in
            // the middle of the walk would be. The expected tree holds A alone, so nothing is
            // entered after it.
            if (visits == 2)
                gApp.ScanStopRequested = 1;
        };
        r.Roles.FinalizeDataList();
        QCOMPARE(Tree(root), QStringList{"A"});
        QVERIFY(r.Freed);
        QCOMPARE(int(gApp.ScanWasStopped.load()), 1);
        QCOMPARE(int(gApp.ScanStopRequested.load()), kind == RoleReaderKind::HfsPlus ? 0 : 1);
    }

    // Abort ends the passes at once; Continue while memory stays high shows
    // the notice once and asks no more; other answers change nothing.
    void lowMemory_data()
    {
        QTest::addColumn<RoleReaderKind>("kind");
        // The value written back through the question signal: 1 is abort, 2 is continue, and -1
        // means the slot leaves the emitter's value alone.
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("notices");
        QTest::addColumn<bool>("allEntered");
        QTest::newRow("APFS: abort") << RoleReaderKind::Apfs << 1 << 1 << 0 << false;
        QTest::newRow("APFS: continue") << RoleReaderKind::Apfs << 2 << 1 << 1 << true;
        // Two passes of 300 records (the second enters nothing).
        QTest::newRow("APFS: no answer") << RoleReaderKind::Apfs << -1 << 10 << 0 << true;
        QTest::newRow("HFS+: abort") << RoleReaderKind::HfsPlus << 1 << 1 << 0 << false;
        QTest::newRow("HFS+: continue") << RoleReaderKind::HfsPlus << 2 << 1 << 1 << true;
        // One pass of 300 records with a question per 64 gives 300 / 64 = 4.7, rounded up to 5;
        // the two APFS passes double that to 10.
        QTest::newRow("HFS+: no answer") << RoleReaderKind::HfsPlus << -1 << 5 << 0 << true;
    }
    void lowMemory()
    {
        QFETCH(RoleReaderKind, kind);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, notices);
        QFETCH(bool, allEntered);
        ScriptedReader &r = Reader(kind);
        // 300 orphans of one lost parent: a question every 64 records.
        for (quint64 i = 0; i < 300; ++i)
            r.Add({1000 + i, 77, 0, 0, false, false, true, QString::number(i)});
        SetMemoryLoadHook([] { return 95.0; });
        gApp.LowMemoryWarningEnabled = 1;
        int asked = 0, noticed = 0;
        // Sender and receiver live in one thread, so the slot runs inside the emit and the roles
        // can read the answer as soon as it returns. A queued connection would write it too late.
        connect(&r, &FileSystemReader::LowMemoryWarningAlert, this, [&](int *a) {
            ++asked;
            if (answer != -1)
                *a = answer;
        });
        connect(&r, &FileSystemReader::ContinueWithLowMemory, this, [&] { ++noticed; });
        r.Roles.CreateLostFolderChildren();
        QCOMPARE(asked, questions);
        QCOMPARE(noticed, notices);
        // 300 orphans plus "Lost Folders" and "Folder 77" make 302 folders; an aborted pass must
        // end with another count.
        QCOMPARE(gApp.FoundFolderCount == 300 + 2, allEntered);
        QCOMPARE(int(gApp.LowMemoryStop.load()), answer == 1 ? 1 : 0);
        QCOMPARE(int(gApp.LowMemoryNoAsk.load()), answer == 2 ? 1 : 0);
        // For APFS an abort must also raise the general stop request; for the other reader that
        // flag is not checked here.
        if (answer == 1 && kind == RoleReaderKind::Apfs)
            QCOMPARE(int(gApp.ScanStopRequested.load()), 1);
    }

    // A chain of nested folders listed child first, the top's parent
    // missing: entered whole, each under its own parent, with a few looks
    // at each record (not one pass per level).
    void longChain_data()
    {
        QTest::addColumn<RoleReaderKind>("kind");
        QTest::addColumn<bool>("childFirst");
        QTest::newRow("HFS+, child first") << RoleReaderKind::HfsPlus << true;
        QTest::newRow("ext, child first") << RoleReaderKind::Ext << true;
        QTest::newRow("APFS, parent first") << RoleReaderKind::Apfs << false;
        QTest::newRow("BTRFS, parent first") << RoleReaderKind::Btrfs << false;
    }
    void longChain()
    {
        QFETCH(RoleReaderKind, kind);
        QFETCH(bool, childFirst);
        constexpr quint64 n = 100000;
        ScriptedReader &r = Reader(kind);
        for (quint64 i = 0; i < n; ++i) {
            // Level 0 is the deepest folder. A folder of id 10 + level has the parent 11 + level,
            // so id 10 sits in 11, and the top, id 100009, has the missing parent 5000000. Child
            // first lists id 10 at the start; parent first lists 100009.
            const quint64 level = childFirst ? i : n - 1 - i;
            r.Add({10 + level, level + 1 == n ? 5000000 : 11 + level, 0, 0, false, false, true,
                   QString::number(level)});
        }
        r.Roles.CreateLostFolderChildren();
        // 100,000 records allow 300,000 visits. One pass per level would need billions in
        // child-first order, so a return to that form fails here and not just by running slowly.
        QVERIFY2(r.Visits <= 3 * n, qPrintable(QString::number(r.Visits)));
        quint64 entered = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            // Leaves out the root and the created holder folders, so the count below covers the
            // chain alone.
            if (!IsFolderEntry(*e) || e->id < 10 || e->id >= 10 + n)
                continue;
            ++entered;
            QCOMPARE(e->parentId, e->id + 1 == 10 + n ? 5000000u : e->id + 1);
        }
        QCOMPARE(entered, n);
    }

    // The lost passes against plain whole passes (repeated until one enters
    // nothing) on random record sets with chains, cycles, remnant kinds,
    // unlisted parents and ids referring to nothing: the same folder
    // entries in the same order.
    void sameAsWholePasses_data()
    {
        QTest::addColumn<int>("seed");
        for (int seed = 1; seed <= 12; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void sameAsWholePasses()
    {
        QFETCH(int, seed);
        // The seed fixes the whole record set, so a failing row can be repeated exactly.
        QRandomGenerator random{quint32(seed)};
        ScriptedReader &r = Reader(RoleReaderKind::HfsPlus);
        const quint8 own = r.Roles.Traits().fsKind;
        const quint32 root = r.Roles.Traits().rootId;
        const int count = 40 + random.bounded(80);
        for (int i = 0; i < count; ++i) {
            Folder f;
            f.id = 10 + quint64(i);
            f.kind = random.bounded(6) == 0 ? quint8(FsNtfs) : own;
            // Drawn from the ids in use, 10 to count + 9, whatever the kind of the record found
            // there. This yields chains, cycles and parents that exist under another kind only.
            quint64 parent = 10 + quint64(random.bounded(count));
            const int pick = random.bounded(10);
            if (pick == 0)
                parent = 500 + quint64(random.bounded(5)); // nothing
            else if (pick == 1 && f.kind == own)
                parent = root;
            if (parent == f.id)
                parent = 600;
            f.parent = parent;
            f.listed = random.bounded(5) != 0;
            f.name = QStringLiteral("F%1").arg(i);
            r.Add(f);
        }
        // The plain form over a copy of the records.
        std::deque<Folder> records = r.Records;
        QSet<QPair<quint64, quint8>> known{{root, own}};
        QStringList expected;
        bool lostRoot = false, ntfsRoot = false;
        // The folder becomes known at once, so records later in the same pass can already attach
        // to it. That is what fixes the expected order.
        auto add = [&](quint64 id, quint64 parent, quint8 kind, const QString &name) {
            expected << QStringLiteral("%1 %2 %3 %4").arg(id).arg(parent).arg(kind).arg(name);
            known.insert({id, kind});
        };
        auto lists = [&](quint64 id, quint8 kind) {
            for (const Folder &f : records)
                if (f.id == id && f.kind == kind)
                    return f.listed;
            return false;
        };
        // Ends with the first pass that enters nothing. Cycles whose members are all listed stay
        // out, as each one waits for the other.
        for (bool again = true; again;) {
            again = false;
            for (Folder &f : records) {
                if (f.entered || known.contains({f.id, f.kind}))
                    continue;
                if (known.contains({f.parent, f.kind})) {
                    add(f.id, f.parent, f.kind, f.name);
                    // The order of the two tests matters: a parent already in the tree is used
                    // even when the reader does not list it, and a listed parent not yet entered
                    // leaves the record for a later pass.
                    f.entered = again = true;
                } else if (!lists(f.parent, f.kind)) {
                    const bool ntfs = f.kind == FsNtfs;
                    // Each holder is added once, right before its first orphan. For example, id 10
                    // with parent 501 as the first orphan yields "Lost Folders", then "Folder
                    // 501", then the record itself.
                    bool &made = ntfs ? ntfsRoot : lostRoot;
                    if (!made) {
                        add(ntfs ? kNtfsFoldersId : kLostFoldersId, root, f.kind,
                            ntfs ? QStringLiteral("NTFS Folders") : QStringLiteral("Lost Folders"));
                        made = true;
                    }
                    const quint32 holder = ntfs ? kNtfsFoldersId : kLostFoldersId;
                    Folder *own = nullptr;
                    // A parent that is recorded but not listed is entered itself, moved below the
                    // holder in place of its own parent. Ids are unique in these sets, so at most
                    // one record matches.
                    for (Folder &o : records)
                        if (o.id == f.parent && o.kind == f.kind && !o.entered)
                            own = &o;
                    if (own) {
                        add(own->id, holder, own->kind, own->name);
                        own->entered = true;
                    } else {
                        add(f.parent, holder, f.kind, QStringLiteral("Folder %1").arg(f.parent));
                    }
                    add(f.id, f.parent, f.kind, f.name);
                    f.entered = again = true;
                }
            }
        }

        // The root is made in advance and flagged as created, so the list starts with a known head
        // and the comparison can begin at the entry after it.
        CreateRootEntry(r.Roles.Traits().rootKind);
        gApp.RootFolderItemCreated = 1;
        CreateRootFolderTreeItem(r.Feed);
        r.Roles.CreateLostFolderChildren();
        QStringList got;
        for (const FoundEntry *e = gApp.FoundListHead->next; e; e = e->next)
            got << QStringLiteral("%1 %2 %3 %4").arg(e->id).arg(e->parentId).arg(e->fsKind).arg(NameOf(e));
        // Compared unsorted, unlike Tree(): the order in which folders were entered is part of the
        // result.
        QCOMPARE(got, expected);
        QVERIFY(r.Visits <= 3 * quint64(count));
    }

    // A "Raw Data" file's entry as the hosts file it: the name cut at its
    // first zero and to 255 units (its id when nothing is left), filed
    // under its parent with its own copy of the extent block, and in the
    // File Type view.
    void rawDataEntry()
    {
        ScriptedReader &r = Reader(RoleReaderKind::Ext);
        CreateRootEntry(r.Roles.Traits().rootKind);
        FoundEntryExtent extent{{64, 1000, 0, 0}};
        FoundEntry t{};
        t.id = 300;
        t.parentId = 77;
        t.fsKind = FsExt;
        t.size = 4096;
        t.extent = &extent;
        const QString name = QString(300, QLatin1Char('a')) + QStringLiteral(".jpg");
        // Ten letters, a zero, then "rest": the entry must be named by the ten letters alone.
        FoundEntry *e = r.Roles.FileRawDataEntry(t, name.left(10) + QChar(0) + QStringLiteral("rest"));
        QVERIFY(e);
        QCOMPARE(NameOf(e), name.left(10));
        QCOMPARE(int(e->parentAttached), 1);
        QVERIFY(gApp.FoundChildrenIndex.values(77).contains(e));
        // The block passed in lives on this function's stack, so an entry that kept the pointer
        // would outlive its extent.
        QVERIFY(e->extent && e->extent != &extent);
        QCOMPARE(e->extent->values[1], quint32(1000));
        const int typeFolders = r.Roles.ExtensionFolders().Size();
        // The first name has no extension after the cut; this one does, so filing it must add to
        // the extension folders counted just before.
        t.id = 301;
        FoundEntry *jpg = r.Roles.FileRawDataEntry(t, QStringLiteral("b.jpg"));
        QVERIFY(jpg);
        QVERIFY(r.Roles.ExtensionFolders().Size() > typeFolders);
        // The name has 304 units, so the cut to 255 takes the extension with it.
        QCOMPARE(RawEntryName(name, 9), name.left(255));
        QCOMPARE(RawEntryName(QString(QChar(0)) + QStringLiteral("x.jpg"), 9), QStringLiteral("9"));
        QCOMPARE(RawEntryName(QString(), 12), QStringLiteral("12"));
    }

    // A size from a file's header past the whole source (100 sectors) is cut
    // to the source and marked; one within it stays as it is.
    void rawSizePastTheSource()
    {
        ScriptedReader &r = Reader(RoleReaderKind::Ext);
        r.SourceSectors = 100;
        for (const quint64 size : {quint64(1) << 40, quint64(4096)}) {
            RawFileItem item;
            item.extension[0] = u'J';
            // The remainder gives the two items different starts: 2^40 leaves 2 and 4096 leaves 1,
            // so they begin at 12 and 11.
            item.start = ClusterNumber(10 + size % 7);
            item.size = size;
            r.Roles.BuildRawDataFolder(&item);
        }
        int files = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || e->typeState != kTypeLevelFile)
                continue;
            ++files;
            const bool big = e->size != 4096;
            // 100 sectors of 512 bytes are 51,200 bytes; 4096 bytes fit and must keep both their
            // size and a clear mark.
            QCOMPARE(e->size, big ? quint64(100 * 512) : quint64(4096));
            QCOMPARE(bool(e->entryFlags & kEntrySizeBeyondData), big);
        }
        QCOMPARE(files, 2);
    }

    // 5,001 JPEG files and a named one: JPEG holds 2,500, the 2,501st
    // opens JPEG1 and the 5,001st JPEG2; names, extents and the raw bit.
    void rawDataFolders()
    {
        ScriptedReader &r = Reader(RoleReaderKind::Ext);
        auto hit = [](quint64 start, const char16_t *type) {
            RawFileItem item;
            // Copies at most eight units and stops at the zero that ends the literal.
            for (int i = 0; type[i] && i < 8; ++i)
                item.extension[i] = type[i];
            item.start = ClusterNumber(start);
            item.size = 4096;
            return item;
        };
        // A null item must leave the model untouched, without even a root entry.
        r.Roles.BuildRawDataFolder(nullptr);
        QCOMPARE(gApp.FoundListHead, nullptr);
        for (quint64 i = 0; i < 5001; ++i) {
            const RawFileItem item = hit(1000 + i, u"JPEG");
            r.Roles.BuildRawDataFolder(&item);
        }
        // A name hint from the size finder, and an extent block.
        FoundEntry sized{};
        FoundEntryExtent pictures{{64, 1000, 0, 0}};
        sized.size = 9000;
        // The hint holds a colon, a slash and a backslash; each must come out as a dash in the
        // file name, with the type added as the extension.
        gApp.RawFileExt = QStringLiteral("Canon: EOS/5D\\II");
        QString store;
        const RawFileItem named = MakeRawFileItem(sized, pictures, u"CR2", ClusterNumber(777), 0, store);
        r.Roles.BuildRawDataFolder(&named);

        QHash<quint32, QString> folderName;
        QHash<QString, int> perFolder;
        const FoundEntry *first2501 = nullptr, *first5001 = nullptr, *cr2 = nullptr;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) && e->typeState == 0)
                folderName.insert(e->id, NameOf(e));
            if (IsFolderEntry(*e) || e->typeState != kTypeLevelFile)
                continue;
            // Names are looked up in the same loop that collects them, which works because a
            // folder is entered before its files. A file listed ahead of its folder would be
            // counted under an empty name and fail the counts below.
            ++perFolder[folderName.value(e->parentId)];
            QVERIFY(e->entryFlags & kEntryRemnantOrSignature);
            // Starts run from 1000 to 6000 in steps of one, so the 2,501st file is at 3500 and the
            // 5,001st at 6000.
            if (e->location == 1000 + 2500)
                first2501 = e;
            if (e->location == 1000 + 5000)
                first5001 = e;
            if (e->location == 777)
                cr2 = e;
        }
        QCOMPARE(perFolder.value("JPEG"), 2500);
        QCOMPARE(perFolder.value("JPEG1"), 2500);
        QCOMPARE(perFolder.value("JPEG2"), 1);
        QVERIFY(first2501 && first5001 && cr2);
        QCOMPARE(folderName.value(first2501->parentId), QStringLiteral("JPEG1"));
        QCOMPARE(folderName.value(first5001->parentId), QStringLiteral("JPEG2"));
        // Without a hint the file is named by its start and its type.
        QCOMPARE(NameOf(first5001), QStringLiteral("6000.JPEG"));
        QCOMPARE(NameOf(cr2), QStringLiteral("Canon- EOS-5D-II.CR2"));
        QCOMPARE(cr2->extentKind, kExtentKindBlock);
        QVERIFY(cr2->extent && cr2->extent->values[1] == 1000);
        QCOMPARE(first5001->extentKind, quint8(0));
        // Tree() returns files too. The pattern allows one level below "Raw Data" and no dot,
        // which leaves the type folders.
        QCOMPARE(Tree(1).filter(QRegularExpression("^Raw Data(/[A-Z0-9]*)?$")),
                 QStringList({"Raw Data", "Raw Data/CR2", "Raw Data/JPEG", "Raw Data/JPEG1", "Raw Data/JPEG2"}));
    }

    // File Type filing: names without an extension, the status signal of
    // APFS and BTRFS, hashing while scanning and entries left to saving.
    void fileTypeFiling_data()
    {
        QTest::addColumn<RoleReaderKind>("kind");
        QTest::addColumn<int>("statusSignals");
        QTest::addColumn<int>("hashed");
        // Two status signals match the two names without an extension. All four files are hashed
        // here, while HFS+ and ext leave out the one marked for saving and reach three.
        QTest::newRow("APFS") << RoleReaderKind::Apfs << 2 << 4;
        QTest::newRow("BTRFS") << RoleReaderKind::Btrfs << 2 << 4;
        QTest::newRow("HFS+") << RoleReaderKind::HfsPlus << 0 << 3;
        QTest::newRow("ext") << RoleReaderKind::Ext << 0 << 3;
    }
    void fileTypeFiling()
    {
        QFETCH(RoleReaderKind, kind);
        QFETCH(int, statusSignals);
        QFETCH(int, hashed);
        ScriptedReader &r = Reader(kind);
        QSignalSpy status(&r, &FileSystemReader::SetStatusMsg);
        gApp.HashDuringScanningOn = 1;
        gApp.HashDuringSavingOn = 1;
        quint32 id = 50;
        auto file = [&](const QString &name, quint8 detail = 0) {
            FoundEntry t{};
            t.attributes = kAttrFile;
            t.id = id++;
            t.parentId = r.Roles.Traits().rootId;
            t.fsKind = r.Roles.Traits().fsKind;
            t.detailFlags = detail;
            r.MakeFileEntry(t, name);
        };
        file("README");
        // A dot with nothing after it counts as no extension.
        file("name.");
        // The spaces around the name must not hide the extension: the file is filed under JPG, yet
        // keeps its name with the spaces.
        file(" photo.jpg ");
        file("system.jpg", 0x80); // marked for the saving run
        QHash<QString, QStringList> byFolder;
        QHash<quint32, QString> folders;
        // The type folders are gathered in a loop of their own, so the lookup below does not
        // depend on whether a folder comes before its files in the list.
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (IsFolderEntry(*e) && e->typeState == kTypeLevelExtension)
                folders.insert(e->id, NameOf(e));
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->typeState == kTypeLevelFile)
                byFolder[folders.value(e->typeParentId)] << NameOf(e);
        QCOMPARE(byFolder.value("NO EXTENSION FILES"), QStringList({"README", "name."}));
        QCOMPARE(byFolder.value("JPG"), QStringList({" photo.jpg ", "system.jpg"}));
        QCOMPARE(status.count(), statusSignals);
        QCOMPARE(r.Hashed, hashed);
        // Nothing hashed from a loaded scan.
        gApp.ScanInfoLoadActive = 1;
        file("late.txt");
        gApp.ScanInfoLoadActive = 0;
        QCOMPARE(r.Hashed, hashed);
        QVERIFY(!r.Roles.GroupNoExtensionFiles(nullptr));
    }
};

// A core application is enough, as no widget is created. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstReaderRoles)
#include "tst_reader_roles.moc"
