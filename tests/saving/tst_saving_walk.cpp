// Which children a folder of the walk hands on, per result view, on a small
// model built by hand: membership, check states, the whole-selection
// shortcut and the file-system test that keeps entries of another file
// system out of a folder that merely shares their id.
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "saving/QSavingFilesThread.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

FoundEntry *Add(quint32 id, quint32 parent, const char16_t *name, quint8 fsKind, bool folder = false)
{
    auto *e = new FoundEntry;
    std::memset(static_cast<void *>(e), 0, sizeof *e);
    e->id = id;
    e->parentId = parent;
    const int n = int(std::char_traits<char16_t>::length(name));
    e->name = new char16_t[n + 1];
    std::copy(name, name + n + 1, e->name);
    e->fsKind = fsKind;
    e->attributes = folder ? kAttrFolder : kAttrFile;
    e->next = gApp.FoundListHead;
    gApp.FoundListHead = e;
    gApp.FoundIdIndex.insert(id, e);
    gApp.FoundChildrenIndex.insert(parent, e);
    return e;
}

QStringList Names(const std::vector<FoundEntry *> &list)
{
    QStringList out;
    for (const FoundEntry *e : list)
        out << QString::fromUtf16(e->name);
    return out;
}

} // namespace

class TstSavingWalk : public QObject
{
    Q_OBJECT

    FoundEntry *m_a = nullptr, *m_b = nullptr, *m_c = nullptr, *m_d = nullptr, *m_ntfs = nullptr, *m_lost = nullptr;

private slots:
    void init()
    {
        ClearFoundModel();
        // FAT root 1 with a, b, folder c; an NTFS record with the id of a
        // FAT folder's child under folder 7; a lost folder of another kind
        // directly under the root.
        Add(1, 0, u"root", FsFat, true);
        m_a = Add(10, 1, u"a.txt", FsFat);
        m_b = Add(11, 1, u"b.txt", FsFat);
        m_c = Add(7, 1, u"c", FsFat, true);
        m_d = Add(12, 7, u"d.txt", FsFat);
        m_ntfs = Add(13, 7, u"n.txt", FsNtfs);
        m_lost = Add(0xFFFFFE, 1, u"NTFS Folders", FsNtfs, true);
        // The File Type view files a and n under extension folder 500.
        m_a->typeParentId = m_ntfs->typeParentId = 500;
        gApp.FoundChildrenIndex.insert(500, m_ntfs);
        gApp.FoundChildrenIndex.insert(500, m_a);
    }

    void cleanupTestCase() { ClearFoundModel(); }

    void childrenPerView_data()
    {
        QTest::addColumn<quint32>("view");
        QTest::addColumn<quint32>("folder");
        QTest::addColumn<quint8>("whole");
        QTest::addColumn<QStringList>("expected");
        // Marks set below: a checked, b unchecked, c partly; d checked, n checked.
        QTest::newRow("tree, root") << 1u << 1u << quint8(0) << QStringList{"a.txt", "c"};
        QTest::newRow("tree, whole selection") << 1u << 1u << quint8(1)
                                               << QStringList{"a.txt", "b.txt", "c", "NTFS Folders"};
        QTest::newRow("tree, other file system left out") << 1u << 7u << quint8(0) << QStringList{"d.txt"};
        QTest::newRow("deleted list") << 3u << 1u << quint8(0) << QStringList{"b.txt"};
        QTest::newRow("tag list") << 4u << 7u << quint8(0) << QStringList{"d.txt"};
        QTest::newRow("file types, any file system") << 2u << 500u << quint8(0) << QStringList{"n.txt", "a.txt"};
        QTest::newRow("unknown view") << 9u << 1u << quint8(1) << QStringList{};
    }

    void childrenPerView()
    {
        QFETCH(quint32, view);
        QFETCH(quint32, folder);
        QFETCH(quint8, whole);
        QFETCH(QStringList, expected);
        m_a->treeMark = kMarkChecked;
        m_c->treeMark = kMarkPartly;
        m_d->treeMark = kMarkChecked;
        m_ntfs->treeMark = kMarkChecked;
        m_b->inDeletedList = 1;
        m_b->deletedMark = kMarkChecked;
        m_a->inDeletedList = 1; // listed, not checked there
        m_d->tagged = 1;
        m_d->tagMark = kMarkChecked;
        m_a->typeMark = m_ntfs->typeMark = kMarkChecked;
        gApp.ResultViewMode = view;
        QSavingFilesThread t;
        t.fileSysKind = 2;
        QCOMPARE(Names(t.BuildChildList(folder, whole, FsFat)), expected);
        gApp.ResultViewMode = 1;
    }

    // After a run every entry is saved in every view, unless its file failed.
    void markingPass()
    {
        m_a->treeMark = kMarkChecked;
        m_b->typeMark = kMarkPartly;
        m_b->viewReserved = 5;
        QSavingFilesThread t;
        QSignalSpy progress(&t, &QSavingFilesThread::SavingProgress);
        QSignalSpy count(&t, &QSavingFilesThread::OnUncheckAllSelectedItem);
        t.MarkAllEntriesSaved();
        QCOMPARE(count.first().at(0).toULongLong(), 7ull);
        QCOMPARE(progress.size(), 1);
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            QCOMPARE(e->treeMark, kMarkUnchecked);
            QCOMPARE(e->typeMark, kMarkUnchecked);
            QCOMPARE(e->deletedMark, kMarkUnchecked);
            QCOMPARE(e->tagMark, kMarkUnchecked);
            QCOMPARE(e->viewReserved, quint8(0));
        }
    }
};

QTEST_GUILESS_MAIN(TstSavingWalk)
#include "tst_saving_walk.moc"
