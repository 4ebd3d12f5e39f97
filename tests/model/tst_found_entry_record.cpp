// The stored form of found entries: every field at its fixed offset, the
// blocks that follow the name by kind, and damaged input.
#include "core/ByteOrder.h"
#include "model/FoundEntryRecord.h"

#include <QtTest>

#include <cstring>

namespace {

// Builds an entry whose multi-byte fields mostly hold runs of distinct bytes, such as 0x21222324,
// so a field stored at a wrong offset or in the wrong byte order shows up in a comparison.
// Value-initialising the entry leaves its pointers null, which the cases without forks or extent
// rely on.
FoundEntry Sample(quint8 fsKind, bool folder, bool deleted, quint8 extentKind)
{
    FoundEntry e{};
    e.size = folder ? 0 : 0x0102030405060708ull;
    e.location = 0x1112131415161718ull;
    e.parentId = 0x21222324;
    e.id = 0x31323334;
    e.attributes = folder ? kAttrFolder : kAttrFile;
    e.modifiedTimeLow = 0x41424344;
    e.modifiedTimeHigh = 0x45464748;
    e.createdTimeLow = 0x51525354;
    e.createdTimeHigh = 0x55565758;
    e.rawKey = 0x61626364;
    e.dataStart = 0x7172737475767778ull;
    e.sectorsPerCluster = 0x81;
    e.entryFlags = deleted ? kEntryDeleted : 0;
    e.treeMark = 2;
    e.typeParentId = 0x91929394;
    e.typeMark = 3;
    e.selectionView = 1;
    e.typeState = 3;
    e.deletedMark = 1;
    e.inDeletedList = 1;
    e.category = 4;
    e.tagged = 1;
    e.tagValue = 0xA5;
    e.tagMark = 2;
    e.journalSize = 1;
    e.viewReserved = 0xB2;
    e.typeViewMarked = 1;
    e.sectorOffset = 0xC1C2;
    e.rawDetail = 0xD1;
    e.recordSlot = 3;
    e.detailFlags = 0x45;
    e.parentAttached = 1;
    e.fsKind = fsKind;
    e.extentKind = extentKind;
    return e;
}

} // namespace

// The tests fix the stored form from both sides: exact byte offsets on encoding, then total
// length, content and read status on decoding. A change to the record's layout has to agree with
// the offsets and sizes written out here.
class TstFoundEntryRecord : public QObject
{
    Q_OBJECT
private slots:
    void fieldsAtTheirOffsets();
    void roundTrip_data();
    void roundTrip();
    void deletedFatFileWithoutExtentStoresZeros();
    void damagedInput();
};

void TstFoundEntryRecord::fieldsAtTheirOffsets()
{
    FoundEntry e = Sample(FsNtfs, false, false, 0);
    // Pointers in the record never reach the file.
    e.next = &e;
    // The entry's own address serves only as a non-null value. If it were copied out, the eight
    // bytes at offset 40 would not be zero.
    e.name = reinterpret_cast<char16_t *>(&e);
    quint8 b[kFoundEntryBytes];
    EncodeFoundEntry(e, b);
    QCOMPARE(ReadLittleEndian64(b + 0), quint64(0));
    QCOMPARE(ReadLittleEndian64(b + 40), quint64(0));
    QCOMPARE(ReadLittleEndian64(b + 16), e.size);
    QCOMPARE(ReadLittleEndian64(b + 24), e.location);
    QCOMPARE(ReadLittleEndian32(b + 32), e.parentId);
    QCOMPARE(ReadLittleEndian32(b + 36), e.id);
    QCOMPARE(b[56], e.attributes);
    // The four-byte times start at 57, directly after the single attributes byte, so the record
    // has no alignment padding here.
    QCOMPARE(ReadLittleEndian32(b + 57), e.modifiedTimeLow);
    QCOMPARE(ReadLittleEndian32(b + 61), e.modifiedTimeHigh);
    QCOMPARE(ReadLittleEndian32(b + 65), e.createdTimeLow);
    QCOMPARE(ReadLittleEndian32(b + 69), e.createdTimeHigh);
    QCOMPARE(ReadLittleEndian32(b + 73), e.rawKey);
    QCOMPARE(ReadLittleEndian64(b + 77), quint64(e.dataStart));
    QCOMPARE(b[85], quint8(0x81));
    QCOMPARE(b[87], quint8(2));
    QCOMPARE(ReadLittleEndian32(b + 88), e.typeParentId);
    QCOMPARE(b[99], quint8(0xA5));
    QCOMPARE(b[102], quint8(0xB2));
    QCOMPARE(ReadLittleEndian16(b + 104), quint16(0xC1C2));
    QCOMPARE(b[106], quint8(0xD1));
    QCOMPARE(b[108], quint8(0x45));
    QCOMPARE(b[110], quint8(FsNtfs));
    // The in-memory record has the same bytes (this system is little-endian).
    QCOMPARE(std::memcmp(b + 16, reinterpret_cast<const quint8 *>(&e) + 16, 24), 0);
    // With the 24 bytes from offset 16, this covers the plain fields and skips ranges that hold
    // pointers, whose values differ between memory and file. Reordering the struct's members would
    // break it even if the encoder were adapted.
    QCOMPARE(std::memcmp(b + 56, reinterpret_cast<const quint8 *>(&e) + 56, 56), 0);
}

// Five rows for each kind from 0 to 8. The last two columns give the expected size of the blocks
// after the name, which can be present even when the entry has no block to store.
void TstFoundEntryRecord::roundTrip_data()
{
    QTest::addColumn<int>("fsKind");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("extentKind");
    QTest::addColumn<bool>("withBlocks");
    QTest::addColumn<int>("forksBytes");
    QTest::addColumn<int>("extentBytes");

    for (int kind = 0; kind <= 8; ++kind) {
        const bool fatOrNtfs = kind == FsFat || kind == FsNtfs;
        const QByteArray k = QByteArray::number(kind);
        QTest::newRow("folder " + k) << kind << true << false << 0 << true << 0 << 0;
        // Neither the deleted flag nor extent kind 8 makes a folder store blocks, although the
        // entry points at both.
        QTest::newRow("deleted folder, extent kind 8 " + k) << kind << true << true << 8 << true << 0 << 0;
        QTest::newRow("file " + k) << kind << false << false << 0 << false
                                   << (kind == FsHfsPlus ? 168 : 0) << (fatOrNtfs ? 16 : 0);
        // A non-zero extent kind brings the 16 extent bytes for every file system kind, not just
        // FAT and NTFS.
        QTest::newRow("file with blocks " + k) << kind << false << false << 8 << true
                                               << (kind == FsHfsPlus ? 168 : 0) << 16;
        // Extent kind is 0 here, so the deleted flag alone accounts for the 16 bytes on kinds
        // other than FAT and NTFS.
        QTest::newRow("deleted file " + k) << kind << false << true << 0 << true
                                           << (kind == FsHfsPlus ? 168 : 0) << 16;
    }
}

void TstFoundEntryRecord::roundTrip()
{
    QFETCH(int, fsKind);
    QFETCH(bool, folder);
    QFETCH(bool, deleted);
    QFETCH(int, extentKind);
    QFETCH(bool, withBlocks);
    QFETCH(int, forksBytes);
    QFETCH(int, extentBytes);

    FoundEntry e = Sample(quint8(fsKind), folder, deleted, quint8(extentKind));
    quint8 forkBytes[FoundEntryForks::kBytes];
    FoundEntryExtent extent{{1, 2, 0xFFFFFFFF, 4}};
    // The values run from 1 to 168, so no byte is zero or repeated, and a byte lost or moved
    // between Pack and Unpack is noticed.
    for (int i = 0; i < 168; ++i)
        forkBytes[i] = quint8(i + 1);
    const std::unique_ptr<FoundEntryForks> forks(FoundEntryForks::Pack(forkBytes));
    if (withBlocks) {
        // The entry only borrows both blocks: the unique_ptr and the local extent keep ownership
        // and must outlive the append.
        e.forks = forks.get();
        e.extent = &extent;
    }
    const std::u16string name = u"Résumé.docx";
    QByteArray stored;
    AppendFoundEntryRecord(stored, e, name);
    // One length byte, 128 fixed bytes, two bytes per name unit, then the blocks. For an HFS+ file
    // with both blocks and this 11-unit name that is 1 + 128 + 22 + 168 + 16 = 335.
    QCOMPARE(stored.size(), 1 + 128 + 2 * int(name.size()) + forksBytes + extentBytes);
    QCOMPARE(quint8(stored[0]), quint8(name.size()));

    LoadedFoundEntry back;
    size_t offset = 0;
    const auto *data = reinterpret_cast<const quint8 *>(stored.constData());
    QCOMPARE(ReadFoundEntryRecord(data, size_t(stored.size()), offset, back), RecordReadStatus::Ok);
    QCOMPARE(offset, size_t(stored.size()));
    // Reading exactly at the end gives End, not Truncated. The same output object is passed again
    // and checked below, so this call must leave the first result in place.
    QCOMPARE(ReadFoundEntryRecord(data, size_t(stored.size()), offset, back), RecordReadStatus::End);

    const auto *before = reinterpret_cast<const quint8 *>(&e);
    const auto *after = reinterpret_cast<const quint8 *>(&back.entry);
    QCOMPARE(std::memcmp(before + 16, after + 16, 24), 0);
    QCOMPARE(std::memcmp(before + 56, after + 56, 56), 0);
    // Pointers in the decoded entry stay null; the name and blocks are handed over separately in
    // the surrounding LoadedFoundEntry, which a caller has to attach itself.
    QVERIFY(!back.entry.next && !back.entry.prev && !back.entry.name && !back.entry.treeItem
            && !back.entry.forks && !back.entry.extent);
    QVERIFY(back.name == name);
    // A file without forks still takes 168 bytes on HFS+, yet reads back as having none, so the
    // presence of the bytes does not mean the presence of a block.
    QCOMPARE(bool(back.forks), withBlocks && forksBytes != 0);
    if (back.forks) {
        quint8 forkBack[FoundEntryForks::kBytes];
        back.forks->Unpack(forkBack);
        QCOMPARE(std::memcmp(forkBack, forkBytes, 168), 0);
    }
    QCOMPARE(bool(back.extent), withBlocks && extentBytes != 0);
    if (back.extent)
        QCOMPARE(std::memcmp(back.extent->values, extent.values, 16), 0);
}

void TstFoundEntryRecord::deletedFatFileWithoutExtentStoresZeros()
{
    FoundEntry e = Sample(FsFat, false, true, 0);
    QByteArray stored;
    AppendFoundEntryRecord(stored, e, u"A.TXT");
    // The five-unit name takes 10 bytes, and the deleted flag still reserves 16 for the extent
    // that the entry lacks.
    QCOMPARE(stored.size(), 1 + 128 + 10 + 16);
    QCOMPARE(stored.right(16), QByteArray(16, '\0'));
    LoadedFoundEntry back;
    size_t offset = 0;
    QCOMPARE(ReadFoundEntryRecord(reinterpret_cast<const quint8 *>(stored.constData()),
                                  size_t(stored.size()), offset, back),
             RecordReadStatus::Ok);
    QVERIFY(!back.extent); // all zero and not announced by extentKind: no block
}

void TstFoundEntryRecord::damagedInput()
{
    // Two records; every cut inside the second leaves the first readable and
    // the second truncated, with the offset where the second starts.
    FoundEntry a = Sample(FsHfsPlus, false, true, 8);
    // This record ends with 16 extent bytes because it is an NTFS file, so the later cuts also
    // fall inside a trailing block.
    FoundEntry b = Sample(FsNtfs, false, false, 0);
    QByteArray stored;
    AppendFoundEntryRecord(stored, a, u"first");
    const int firstEnd = stored.size();
    AppendFoundEntryRecord(stored, b, std::u16string(300, u'x')); // stored as 255 units
    QCOMPARE(quint8(stored[firstEnd]), quint8(255));

    // Starting one byte past the first record leaves at least the second's length byte; a cut
    // exactly at firstEnd would be a normal end. Steps of 7 still land in the fixed part, the name
    // and the extent.
    for (int cut = firstEnd + 1; cut < stored.size(); cut += 7) {
        const QByteArray part = stored.left(cut);
        const auto *data = reinterpret_cast<const quint8 *>(part.constData());
        size_t offset = 0;
        LoadedFoundEntry out;
        QCOMPARE(ReadFoundEntryRecord(data, size_t(part.size()), offset, out), RecordReadStatus::Ok);
        QCOMPARE(offset, size_t(firstEnd));
        QCOMPARE(ReadFoundEntryRecord(data, size_t(part.size()), offset, out),
                 RecordReadStatus::Truncated);
        // A failed read must not advance the offset, so the caller knows where the last complete
        // record ended.
        QCOMPARE(offset, size_t(firstEnd));
    }
    // A name with a zero unit in it is cut there when stored.
    QByteArray cutName;
    // The explicit length 5 keeps the zero unit and what follows it; built from the literal alone,
    // the string would already stop after "ab".
    AppendFoundEntryRecord(cutName, b, std::u16string(u"ab\0cd", 5));
    QCOMPARE(quint8(cutName[0]), quint8(2));
}

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TstFoundEntryRecord)
#include "tst_found_entry_record.moc"
