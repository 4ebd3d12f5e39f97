// The final folder registration of a FAT scan: breadth-first placement,
// the lost folders of missing parents, category-restricted placement and a
// stop from the scan, on folder records and files made in memory.
#include "core/GlobalApp.h"
#include "fs/fat/DosPartition.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <QtTest>

namespace {

QString NameOf(const FoundEntry *e)
{
    return e && e->name ? QString::fromUtf16(e->name) : QString();
}

// Paths of the folder tree (File Type view folders left out), root excluded.
QStringList Tree()
{
    QHash<quint32, const FoundEntry *> folders;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == 0)
            folders.insert(e->id, e);
    QStringList out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if ((IsFolderEntry(*e) && (e->typeState != 0 || e->id == 1)))
            continue;
        QString path = NameOf(e);
        quint32 parent = e->parentId;
        for (int guard = 0; parent > 1 && guard < 64; ++guard) {
            const FoundEntry *p = folders.value(parent);
            if (!p) {
                path = QStringLiteral("<missing %1>/").arg(parent) + path;
                break;
            }
            path = NameOf(p) + QLatin1Char('/') + path;
            parent = p->parentId;
        }
        out << path;
    }
    out.sort();
    return out;
}

} // namespace

class TstFatRegistration : public QObject
{
    Q_OBJECT

    CDosPartition m_fat;
    FoundTreeFeed m_feed;

    FatFolderRecord *Folder(quint32 id, quint32 parent, const QString &name, quint8 kind = FatSourceEntry)
    {
        auto *r = new FatFolderRecord();
        r->id = id;
        r->parentId = parent;
        r->firstCluster = id + 1000;
        r->sourceKind = kind;
        r->createDate = 0x5A21;
        r->modifyDate = 0x5A22;
        r->nameBytes = quint32(name.size()) * 2;
        r->name = new char16_t[size_t(name.size()) + 1];
        std::copy(name.utf16(), name.utf16() + name.size() + 1, reinterpret_cast<ushort *>(r->name));
        (m_fat.FolderList ? m_fat.FolderListTail->next : m_fat.FolderList) = r;
        m_fat.FolderListTail = r;
        m_fat.FolderById.insert(id, r);
        return r;
    }

    FoundEntry *File(quint32 id, quint32 parent, const QString &name, quint8 fsKind = FsFat)
    {
        FoundEntry t{};
        t.id = id;
        t.parentId = parent;
        t.attributes = kAttrFile;
        t.size = 10;
        t.fsKind = fsKind;
        t.location = id;
        const std::u16string n = name.toStdU16String();
        m_fat.AddFoundFile(t, n.c_str());
        for (FoundEntry *e : gApp.FoundIdIndex.values(id))
            if (!IsFolderEntry(*e))
                return e;
        return nullptr;
    }

private slots:
    void init()
    {
        ClearFoundModel();
        ClearFileTypeView(m_feed);
        m_feed.Reset();
        m_fat.SetTreeFeed(&m_feed);
        m_fat.FreeFolderData();
        m_fat.ClearFilingState();
        m_fat.NtfsFoldersCreated = 0;
        m_fat.LostFoldersCreated = 0;
        m_fat.SectorUnits = 1;
        m_fat.VolumeSectorCount = 1 << 20;
        gApp.RootFolderItemCreated = 0;
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    }

    // Placed folders from the root down; a folder whose parent record was
    // never placed goes under "Lost Folders" inside its parent, named and
    // dated from the parent's record; missing parents become "Folder <id>",
    // one per parent; NTFS remnants go under "NTFS Folders".
    void placementAndLostFolders()
    {
        Folder(11, 10, QStringLiteral("B"));
        Folder(10, 1, QStringLiteral("A"));
        Folder(12, 99, QStringLiteral("C"));
        FatFolderRecord *parent99 = Folder(99, 500, QStringLiteral("P99"));
        Folder(13, 77, QStringLiteral("D"));
        File(2001, 11, QStringLiteral("f3.txt"));
        File(2002, 200, QStringLiteral("f1.txt"));
        File(2003, 200, QStringLiteral("f2.txt"));
        File(2004, 300, QStringLiteral("n.txt"), FsNtfs);
        Q_UNUSED(parent99);
        m_fat.RegisterFoundFolders();
        QCOMPARE(Tree(), QStringList({"A", "A/B", "A/B/f3.txt", "Lost Folders", "Lost Folders/Folder 200",
                                      "Lost Folders/Folder 200/f1.txt", "Lost Folders/Folder 200/f2.txt",
                                      "Lost Folders/Folder 77", "Lost Folders/Folder 77/D", "Lost Folders/P99",
                                      "Lost Folders/P99/C", "NTFS Folders", "NTFS Folders/Folder 300",
                                      "NTFS Folders/Folder 300/n.txt"}));
        // The parent's own dates came with its name.
        for (const FoundEntry *e : gApp.FoundIdIndex.values(99))
            if (IsFolderEntry(*e))
                QCOMPARE(e->createdTimeHigh, 0x5A21u);
        QCOMPARE(m_fat.FolderList, nullptr); // records freed
        // Breadth-first: A is placed before B.
        int a = -1, b = -1, i = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next, ++i) {
            a = e->id == 10 && IsFolderEntry(*e) ? i : a;
            b = e->id == 11 && IsFolderEntry(*e) ? i : b;
        }
        QVERIFY(a >= 0 && a < b);
    }

    // A restricted scan places only the folders that lead to a chosen file.
    void categoryRestricted()
    {
        Folder(10, 1, QStringLiteral("A"));
        Folder(11, 10, QStringLiteral("B"));
        Folder(14, 1, QStringLiteral("E"));
        Folder(15, 14, QStringLiteral("F"));
        FoundEntry *photo = File(2001, 11, QStringLiteral("photo.jpg"));
        QVERIFY(photo);
        photo->selectionView = 1;
        gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
        m_fat.RegisterFoundFolders();
        QCOMPARE(Tree(), QStringList({"A", "A/B", "A/B/photo.jpg"}));
    }

    // A stop pressed during the scan is kept and the registration still runs.
    void stopBeforeRegistration()
    {
        Folder(10, 1, QStringLiteral("A"));
        File(2001, 10, QStringLiteral("x.txt"));
        gApp.ScanStopRequested = 1;
        m_fat.RegisterFoundFolders();
        QCOMPARE(int(gApp.ScanWasStopped), 1);
        QCOMPARE(int(gApp.ScanStopRequested), 0);
        QCOMPARE(Tree(), QStringList({"A", "A/x.txt"}));
    }

    // Parent links that form a cycle end the ancestor marking.
    void ancestorCycle()
    {
        FatFolderRecord *x = Folder(20, 21, QStringLiteral("X"));
        FatFolderRecord *y = Folder(21, 20, QStringLiteral("Y"));
        m_fat.DeferredFolders.insert(20, x);
        m_fat.DeferredFolders.insert(21, y);
        m_fat.MarkSelectedAncestors(20);
        QCOMPARE(int(x->HasSelectedContent), 1);
        QCOMPARE(int(y->HasSelectedContent), 1);
        // A cycle of records never placed ends too: both go under lost folders.
        m_fat.DeferredFolders.clear();
        m_fat.RegisterFoundFolders();
        QVERIFY(Tree().size() >= 3);
    }
};

QTEST_GUILESS_MAIN(TstFatRegistration)
#include "tst_fat_registration.moc"
