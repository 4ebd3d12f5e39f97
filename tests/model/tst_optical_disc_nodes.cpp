// The nodes of an optical disc: the root caption from the drive record, the
// ids and parents of sessions, tracks and file-system nodes, icons by id
// range, the entries below them with their File Type filing, and the
// placement pass after the search for a lost HFS disc.
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QtTest>

#include <map>

namespace {

// Parameters follow the order of the caption table's columns, so a data row can be passed straight
// through.
OpticalDriveRecord DriveRecord(const QString &name, quint8 status, quint32 noMedia, const QString &label)
{
    OpticalDriveRecord d;
    d.DeviceName = name;
    d.VolumeLabel = label;
    d.DiscStatus = status;
    d.NoMedia = noMedia;
    return d;
}

// Everything not passed stays zero. Session, track and file-system nodes are passed with id and
// parent 0 and get theirs from AddDiscTrackItem; entries below them bring their own.
FoundEntry Node(quint8 attributes, quint8 kind = 0, quint32 id = 0, quint32 parentId = 0)
{
    FoundEntry e{};
    e.attributes = attributes;
    e.detailFlags = kind;
    e.id = id;
    e.parentId = parentId;
    return e;
}

// Reads up to the terminating zero, so the entry's name must be terminated.
QString NameOf(const FoundEntry *e)
{
    return QString::fromUtf16(e->name);
}

} // namespace

// The tests work on the global model in gApp, so each one relies on init() for an empty start and
// on cleanup() to leave nothing behind.
class TstOpticalDiscNodes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rootCaption_data();
    void rootCaption();
    void iconsFollowIdRanges_data();
    void iconsFollowIdRanges();
    void discBuildsItsTree();
    void limitedScanLeavesFilesOut();
    void lostHfsPass();

private:
    FoundTreeFeed m_page;
    // gApp.ScannedOpticalDrive points at this member during a test, so assigning a new record to
    // it changes what the code under test reads.
    OpticalDriveRecord m_drive;
};

// Qt Test calls this before each test function and again before each data row, so ids and
// extension folders from one row can't reach the next.
void TstOpticalDiscNodes::init()
{
    ClearFoundModel();
    ClearFileTypeView(m_page);
    ResetFileTypeIds(m_page);
    m_page.Reset();
    // With the first category set and no extensions selected, files of every type used here are
    // kept; limitedScanLeavesFilesOut() replaces both settings.
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    gApp.SelectedExtList.clear();
    m_drive = DriveRecord(QStringLiteral("sr0"), 2, 0, QStringLiteral("BACKUP"));
    gApp.ScannedOpticalDrive = &m_drive;
}

// Runs after a failed check too, which returns early from the test. The global pointer is reset so
// that it doesn't outlast the fixture's record.
void TstOpticalDiscNodes::cleanup()
{
    gApp.ScannedOpticalDrive = nullptr;
    ClearFoundModel();
    ClearFileTypeView(m_page);
}

// The caption is the device name, " Drive", and then a dash with the trimmed label if anything is
// left of it. In the last row "sr3 Drive-" takes 10 of the 255 characters, which leaves room for
// 245 of the 300 letters.
void TstOpticalDiscNodes::rootCaption_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("noMedia");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::newRow("labelled") << "sr0" << 2 << 0 << "BACKUP" << "sr0 Drive-BACKUP";
    QTest::newRow("blank") << "sr1" << 0 << 0 << "" << "sr1 Drive-Blank Media";
    // Missing media wins over the status and over a label that is still in the record.
    QTest::newRow("no media") << "sr1" << 2 << 1 << "OLD" << "sr1 Drive-Blank Media";
    QTest::newRow("label trimmed") << "sr2" << 1 << 0 << "  PHOTOS 2019 " << "sr2 Drive-PHOTOS 2019";
    // A label of blanks trims to nothing, and the dash goes with it.
    QTest::newRow("no label") << "sr2" << 3 << 0 << "   " << "sr2 Drive";
    // The caption is cut to the length of an entry name.
    QTest::newRow("long label") << "sr3" << 1 << 0 << QString(300, QLatin1Char('L'))
                                << QStringLiteral("sr3 Drive-") + QString(255 - 10, QLatin1Char('L'));
}

void TstOpticalDiscNodes::rootCaption()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(int, noMedia);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    // No new pointer is needed: init() has already aimed the global one at this member.
    m_drive = DriveRecord(name, quint8(status), quint32(noMedia), label);
    FoundEntry *root = CreateDiscRootItem(m_page);
    QVERIFY(root);
    QCOMPARE(NameOf(root), caption);
    QCOMPARE(root->id, 1u);
    QCOMPARE(root->parentId, 0u);
    QCOMPARE(root->attributes, kAttrFolder);
    QCOMPARE(root->entryFlags, kEntryRemnantOrSignature);
    QCOMPARE(root->treeMark, kMarkChecked);
    // Head and tail being the same entry shows that the root is the sole entry in the list, and
    // parent 0 is the key it is found under in the children index.
    QCOMPARE(gApp.FoundListHead, root);
    QCOMPARE(gApp.FoundListTail, root);
    QCOMPARE(gApp.FoundChildrenIndex.value(0), root);
    QCOMPARE(gApp.CurrentDiscItem, root->treeItem);
    // Taking the requests also empties the queue, so the count covers what creating the root asked
    // for.
    const auto requests = m_page.TakeAll();
    QCOMPARE(requests.size(), size_t(1));
    QCOMPARE(requests[0].rootStyle, RootItemStyle::DiscRoot);
    QCOMPARE(requests[0].caption, caption);
    QCOMPARE(requests[0].icon, QStringLiteral(":/images/CDDVD/cdroot.png"));
    QCOMPARE(requests[0].node, root->treeItem);
    // A null drive record gives an empty caption instead of a crash.
    QCOMPARE(DiscCaption(nullptr), QString());
}

// The rows probe both sides of the range limits: 1 is the root, 2 to 99 are sessions, 101 to 199
// tracks, 201 to 499 file-system nodes, and from 500 on come ordinary folders and audio tracks.
// The ids 0, 100 and 200 between the ranges have no icon.
void TstOpticalDiscNodes::iconsFollowIdRanges_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<int>("flags"); // entryFlags << 8 | detailFlags
    QTest::addColumn<QString>("icon");
    QTest::newRow("0") << 0u << 0x10 << 0 << "";
    QTest::newRow("root") << 1u << 0x10 << 0 << ":/images/CDDVD/cdroot.png";
    QTest::newRow("session 2") << 2u << 0x10 << 0 << ":/images/CDDVD/session.png";
    QTest::newRow("session 99") << 99u << 0x10 << 0 << ":/images/CDDVD/session.png";
    QTest::newRow("100") << 100u << 0x10 << 0 << "";
    QTest::newRow("track 101") << 101u << 0x10 << 0 << ":/images/CDDVD/track.png";
    QTest::newRow("track 199") << 199u << 0x10 << 0 << ":/images/CDDVD/track.png";
    QTest::newRow("200") << 200u << 0x10 << 0 << "";
    QTest::newRow("boot") << 201u << 0x10 << 0 << ":/images/CDDVD/boot.png";
    QTest::newRow("iso") << 202u << 0x10 << 1 << ":/images/CDDVD/iso.png";
    QTest::newRow("joliet") << 203u << 0x10 << 2 << ":/images/CDDVD/jol.png";
    // 0xF3 leaves entryFlags at 0 and puts 0xF3 in detailFlags, whose low bits, 3, choose the UDF
    // icon.
    QTest::newRow("udf, high bits ignored") << 204u << 0x10 << 0xF3 << ":/images/CDDVD/udf.png";
    QTest::newRow("hfs") << 499u << 0x10 << 4 << ":/images/CDDVD/hfs.png";
    // An id inside the file-system range isn't enough: a kind without an icon of its own gives an
    // empty string.
    QTest::newRow("node kind 6") << 205u << 0x10 << 6 << "";
    QTest::newRow("folder") << 500u << 0x10 << 0 << ":/images/Resources/img_Folder.png";
    // 0x100 unpacks to entryFlags 1 and detailFlags 0, which marks the folder as deleted.
    QTest::newRow("deleted folder") << 501u << 0x10 << 0x100 << ":/images/Resources/img_FolderDeleted.png";
    // The same deleted flag makes no difference here, as an audio track has one icon for both
    // states.
    QTest::newRow("audio track") << 502u << 0x40 << 0x100 << ":/images/CDDVD/audiotrack.png";
    QTest::newRow("audio 0x80") << 503u << 0x80 << 0 << ":/images/CDDVD/audiotrack.png";
}

void TstOpticalDiscNodes::iconsFollowIdRanges()
{
    QFETCH(quint32, id);
    QFETCH(int, attributes);
    QFETCH(int, flags);
    QFETCH(QString, icon);
    // Undoes the packing of the flags column: the low byte is the node kind, the next byte the
    // entry flags.
    FoundEntry e = Node(quint8(attributes), quint8(flags & 0xFF), id);
    e.entryFlags = quint8(flags >> 8);
    QCOMPARE(OpticalNodeIcon(e), icon);
}

// Adds nodes in the order a disc is read, because a node's parent follows from what was added
// before it: a track goes under the latest session and a file system under the latest track.
// Session n gets id n + 1 and track n gets 100 + n, while file systems count up from 201 across
// the whole disc.
void TstOpticalDiscNodes::discBuildsItsTree()
{
    FoundEntry *root = CreateDiscRootItem(m_page);
    FoundEntry r = Node(kAttrFolder);
    FoundEntry *session1 = AddDiscTrackItem(m_page, r, kDiscNodeSession, 1, {});
    FoundEntry *track1 = AddDiscTrackItem(m_page, r, kDiscNodeTrack, 1, {});
    FoundEntry isoRecord = Node(kAttrFolder, OpticalIso9660);
    FoundEntry *iso = AddDiscTrackItem(m_page, isoRecord, kDiscNodeFileSystem, 0, u"ISO 9660");
    FoundEntry jolRecord = Node(kAttrFolder, OpticalJoliet);
    FoundEntry *joliet = AddDiscTrackItem(m_page, jolRecord, kDiscNodeFileSystem, 0, u"Joliet");
    // Added before session 2, so it belongs to session 1 (id 2); track 3 comes after it and gets
    // parent 3.
    FoundEntry *track2 = AddDiscTrackItem(m_page, r, kDiscNodeTrack, 2, {});
    FoundEntry *session2 = AddDiscTrackItem(m_page, r, kDiscNodeSession, 2, {});
    FoundEntry *track3 = AddDiscTrackItem(m_page, r, kDiscNodeTrack, 3, {});
    FoundEntry udfRecord = Node(kAttrFolder, OpticalUdf);
    // The name has a zero in the middle; the caption expected below ends there, at "UDF".
    FoundEntry *udf = AddDiscTrackItem(m_page, udfRecord, kDiscNodeFileSystem, 0, u"UDF\0garbage");
    QCOMPARE(r.treeMark, kMarkUnchecked);

    // One row per node: the stored entry with the id, parent and caption it must have received.
    struct Expect { FoundEntry *e; quint32 id, parent; QString caption; };
    const Expect expected[] = {
        {session1, 2, 1, "Session 1"}, {track1, 101, 2, "Track 1"}, {iso, 201, 101, "ISO 9660"},
        {joliet, 202, 101, "Joliet"},   {track2, 102, 2, "Track 2"}, {session2, 3, 1, "Session 2"},
        {track3, 103, 3, "Track 3"},    {udf, 203, 103, "UDF"},
    };
    for (const Expect &x : expected) {
        QVERIFY(x.e);
        QCOMPARE(x.e->id, x.id);
        QCOMPARE(x.e->parentId, x.parent);
        QCOMPARE(NameOf(x.e), x.caption);
        QVERIFY(x.e->treeItem);
        // The parent id in the entry isn't enough, since lookups of children go through this
        // index; both must agree.
        QCOMPARE(gApp.FoundChildrenIndex.values(x.parent).contains(x.e), true);
    }

    // Folders, files and an audio track from the reader, ids from 501.
    FoundEntry dcim = Node(kAttrFolder, OpticalUdf, 501, 203);
    FoundEntry *dcimAdded = AddDiscSessionItem(m_page, dcim, u"DCIM");
    // The caller's record serves as an output as well: after the call its prev points to the
    // stored entry.
    QCOMPARE(dcim.prev, dcimAdded);
    FoundEntry photo = Node(kAttrFile, OpticalUdf, 502, 501);
    photo.size = 3000;
    FoundEntry *photoAdded = AddDiscSessionItem(m_page, photo, u"IMG_0001.JPG");
    // Parent 103 is track 3, which has a tree item by now.
    FoundEntry audio = Node(kAttrAudioTrack, 0, 503, 103);
    FoundEntry *audioAdded = AddDiscSessionItem(m_page, audio, u"Track 03.cda");
    FoundEntry orphan = Node(kAttrFolder, 0, 504, 999); // parent unknown: no item
    FoundEntry *orphanAdded = AddDiscSessionItem(m_page, orphan, u"lost");
    QVERIFY(dcimAdded && photoAdded && audioAdded && orphanAdded);
    QVERIFY(dcimAdded->treeItem);
    QCOMPARE(photoAdded->treeItem, nullptr); // a plain file looks for no parent item
    // An audio entry holds the handle of its parent's item, so this handle is shared and doesn't
    // identify the entry.
    QCOMPARE(audioAdded->treeItem, track3->treeItem);
    QCOMPARE(orphanAdded->treeItem, nullptr);
    QCOMPARE(dcimAdded->parentAttached, quint8(1));
    // Even without a tree item the orphan is stored with its parent id, 999, on record.
    QCOMPARE(gApp.FoundParentIndex.value(orphanAdded->id), orphanAdded->parentId);

    // Item requests: parents by handle, captions, icons, column 8.
    std::map<FoundTreeNode *, TreeItemRequest> byNode;
    // Requests without a node handle are left out, as they can't be looked up by entry. A later
    // request for the same handle would replace the earlier one.
    for (const TreeItemRequest &q : m_page.TakeAll())
        if (q.node)
            byNode[q.node] = q;
    // at() throws for a handle that has no request, where operator[] would quietly return an empty
    // one.
    auto request = [&](FoundEntry *e) { return byNode.at(e->treeItem); };
    QCOMPARE(request(session1).parent, root->treeItem);
    QCOMPARE(request(track2).parent, session1->treeItem);
    QCOMPARE(request(track2).parentColumn, 2u);
    QCOMPARE(request(track3).parent, session2->treeItem);
    QCOMPARE(request(iso).icon, QStringLiteral(":/images/CDDVD/iso.png"));
    QCOMPARE(request(joliet).icon, QStringLiteral(":/images/CDDVD/jol.png"));
    QCOMPARE(request(udf).icon, QStringLiteral(":/images/CDDVD/udf.png"));
    QCOMPARE(request(udf).parent, track3->treeItem);
    QCOMPARE(request(session2).icon, QStringLiteral(":/images/CDDVD/session.png"));
    QCOMPARE(request(track1).icon, QStringLiteral(":/images/CDDVD/track.png"));
    // DCIM names 203 as its parent, the id that the UDF node was given above.
    QCOMPARE(request(dcimAdded).parent, udf->treeItem);
    QCOMPARE(request(dcimAdded).caption, QStringLiteral("DCIM"));
    QCOMPARE(request(dcimAdded).fontColumns, quint8(3));
    QVERIFY(byNode.count(audioAdded->treeItem)); // the track's item, not one of its own

    // File Type view: the disc's top item renames the root; DCIM (a folder)
    // is filed under NO EXTENSION FILES like a file, the photo under JPG.
    QCOMPARE(NameOf(gApp.FoundListHead), QStringLiteral("sr0 Drive-BACKUP"));
    // rootCaption() finds this mark checked right after the root is created; filing entries in the
    // File Type view has cleared it by now.
    QCOMPARE(gApp.FoundListHead->treeMark, kMarkUnchecked);
    QCOMPARE(dcimAdded->typeParentId, kNoExtensionFolderId);
    QCOMPARE(photoAdded->typeParentId, FixedExtensionIdOf(QStringLiteral("JPG")));
    QCOMPARE(audioAdded->typeParentId, FixedExtensionIdOf(QStringLiteral("CDA")));
    // The orphan folder has no extension either, so it adds no fourth folder.
    QCOMPARE(m_page.DiscExtensionFolders.Size(), 3); // NO EXTENSION FILES, JPG, CDA
    // DCIM was the first entry to be filed, and its folder stands at the head of the list.
    QCOMPARE(m_page.DiscExtensionFolders.Head()->extensionFolderId, kNoExtensionFolderId);
    QCOMPARE(gApp.TypeTreeRootCreated, 1u);
}

void TstOpticalDiscNodes::limitedScanLeavesFilesOut()
{
    // Clears the first category and sets the sixth, so the extension list below decides which
    // files are kept.
    gApp.ScanCategoryFlags = {0, 0, 0, 0, 0, 1, 0, 0};
    gApp.SelectedExtList = {"JPG"};
    CreateDiscRootItem(m_page);
    FoundEntry r = Node(kAttrFolder);
    AddDiscTrackItem(m_page, r, kDiscNodeSession, 1, {});
    AddDiscTrackItem(m_page, r, kDiscNodeTrack, 1, {});
    FoundEntry iso = Node(kAttrFolder, OpticalIso9660);
    AddDiscTrackItem(m_page, iso, kDiscNodeFileSystem, 0, u"ISO 9660");
    // The reader counted both files before handing them over.
    gApp.FoundFileCount = 2;
    gApp.FoundTotalBytes = 5000;
    FoundEntry text = Node(kAttrFile, OpticalIso9660, 502, 201);
    text.size = 1200;
    // Remembers the end of the list to show that a refused file leaves no entry behind.
    FoundEntry *before = gApp.FoundListTail;
    // A refused file returns null and is taken back out of the totals: 2 - 1 leaves 1 file, and
    // 5000 - 1200 leaves 3800 bytes.
    QCOMPARE(AddDiscSessionItem(m_page, text, u"readme.txt"), nullptr);
    QCOMPARE(gApp.FoundFileCount, 1u);
    QCOMPARE(gApp.FoundTotalBytes, quint64(3800));
    QCOMPARE(gApp.FoundListTail, before);
    // A size larger than the total does not wrap.
    text.size = 999999;
    // 3800 - 999999 would wrap to a huge unsigned number; the total stops at 0 instead.
    AddDiscSessionItem(m_page, text, u"big.txt");
    QCOMPARE(gApp.FoundTotalBytes, quint64(0));

    FoundEntry dcim = Node(kAttrFolder, OpticalIso9660, 503, 201);
    FoundEntry *folder = AddDiscSessionItem(m_page, dcim, u"DCIM"); // folders stay, not filed
    QVERIFY(folder);
    QCOMPARE(folder->typeParentId, 0u);
    FoundEntry jpg = Node(kAttrFile, OpticalIso9660, 504, 503);
    // The lower-case extension still matches the selected "JPG".
    FoundEntry *photo = AddDiscSessionItem(m_page, jpg, u"a.jpg");
    QVERIFY(photo);
    QCOMPARE(photo->typeParentId, FixedExtensionIdOf(QStringLiteral("JPG")));
}

// Checks the pass that gives tree items to entries stored before their parents had any.
void TstOpticalDiscNodes::lostHfsPass()
{
    CreateDiscRootItem(m_page);
    FoundEntry r = Node(kAttrFolder);
    AddDiscTrackItem(m_page, r, kDiscNodeSession, 1, {});
    AddDiscTrackItem(m_page, r, kDiscNodeTrack, 1, {});
    FoundEntry isoRecord = Node(kAttrFolder, OpticalIso9660);
    AddDiscTrackItem(m_page, isoRecord, kDiscNodeFileSystem, 0, u"ISO 9660");
    FoundEntry hfsRecord = Node(kAttrFolder, OpticalRockRidgeOrLostIso);
    // Added last, which makes it the latest node and so the new parent for entries whose own
    // parent is missing. It is the second file system on the disc, hence id 202.
    FoundEntry *hfs = AddDiscTrackItem(m_page, hfsRecord, kDiscNodeFileSystem, 0, u"HFS");
    QCOMPARE(hfs->id, 202u);
    // Entries of the lost-HFS search, added before their items exist: a
    // folder under a missing parent (moved under the latest node), a folder
    // inside it, an audio track and a file inside that.
    auto addLost = [&](quint8 attributes, quint32 id, quint32 parentId, const char16_t *name,
                       quint8 entryFlags = 0) {
        // The record is a local that ends with the call, so the tests below work with the returned
        // entry.
        FoundEntry e = Node(attributes, OpticalHfsOrLostJoliet, id, parentId);
        e.entryFlags = entryFlags;
        return AddDiscSessionItem(m_page, e, name);
    };
    FoundEntry *top = addLost(kAttrFolder, 600, 777, u"Lost");
    FoundEntry *inner = addLost(kAttrFolder, 601, 600, u"Inner", kEntryDeleted);
    FoundEntry *track = addLost(kAttrAudioTrack, 602, 601, u"Track 1.aiff");
    FoundEntry *file = addLost(kAttrFile, 603, 601, u"plain.txt");
    // Its parent 150 is missing just like 777, but lies in the range of track ids.
    FoundEntry *low = addLost(kAttrFolder, 604, 150, u"low parent"); // below 200: not moved
    QVERIFY(top && inner && track && file && low);
    QCOMPARE(top->treeItem, nullptr);
    // Drops the requests made while building the tree, so that the next TakeAll() returns those of
    // the pass alone.
    m_page.TakeAll();

    AddAudioTrackItem(m_page, true);
    // Parent 777 isn't in the model, so the folder goes to node 202. The children index must
    // follow: the entry is listed under 202 and gone from 777, or it would show up in two places.
    QCOMPARE(top->parentId, 202u);
    QVERIFY(gApp.FoundChildrenIndex.values(202).contains(top));
    QVERIFY(!gApp.FoundChildrenIndex.values(777).contains(top));
    QCOMPARE(low->parentId, 150u);
    // `inner` can be placed because `top` got its item first; its own parent id, 600, was valid
    // all along.
    QVERIFY(top->treeItem && inner->treeItem);
    QCOMPARE(track->treeItem, inner->treeItem);
    QCOMPARE(file->treeItem, nullptr);
    QCOMPARE(low->treeItem, nullptr);

    const auto requests = m_page.TakeAll();
    // One each for `top`, `inner` and the audio track; the plain file and the folder under 150 ask
    // for none.
    QCOMPARE(requests.size(), size_t(3));
    // The order matters as well: a parent's request comes before those of its children, so the
    // item exists when a child refers to it.
    QCOMPARE(requests[0].node, top->treeItem);
    QCOMPARE(requests[0].parent, hfs->treeItem);
    QCOMPARE(requests[1].node, inner->treeItem);
    QCOMPARE(requests[1].parent, top->treeItem);
    QCOMPARE(requests[1].icon, QStringLiteral(":/images/Resources/img_FolderDeleted.png"));
    // The track's row hangs under the item of `inner`, the same handle that the track entry itself
    // holds.
    QCOMPARE(requests[2].parent, inner->treeItem);
    QCOMPARE(requests[2].icon, QStringLiteral(":/images/CDDVD/audiotrack.png"));
    QCOMPARE(requests[2].caption, QStringLiteral("Track 1.aiff"));

    // A second pass finds everything placed.
    AddAudioTrackItem(m_page, true);
    // The queue was emptied after the first pass, so anything in it now would be an item placed
    // twice.
    QVERIFY(m_page.TakeAll().empty());
}

QTEST_GUILESS_MAIN(TstOpticalDiscNodes)
#include "tst_optical_disc_nodes.moc"
