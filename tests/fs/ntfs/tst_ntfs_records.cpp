// MFT records, run lists and LZNT1 on hand-built bytes: the cases that real
// images rarely show (damaged records, walk limits, unit splitting of
// compressed run lists, chunk rules of LZNT1, records split over runs).
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/Lznt1.h"
#include "fs/ntfs/NTFileSys.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<quint8>;

// Common start of all attribute builders: type in byte 0 and total length at offset 4, by which a
// walk finds the next attribute. All else is zero, so byte 8 marks the attribute as resident
// unless NonResident changes it.
Bytes Attribute(quint8 type, quint32 length)
{
    Bytes a(length, 0);
    a[0] = type;
    WriteLittleEndian32(a.data() + 4, length);
    return a;
}

// Builds a $FILE_NAME attribute whose value starts at 0x18 with the parent's record number. Name
// length and namespace (0 POSIX, 1 Win32, 2 DOS, 3 both) stand at 0x58 and 0x59, the UTF-16 text
// at 0x5A. The length is rounded up to 8: five characters need 0x5A + 10 = 100 bytes and take 104.
Bytes FileName(quint8 ns, const QString &name, quint32 parent = 5)
{
    const quint32 length = (0x5A + 2 * quint32(name.size()) + 7) & ~7u;
    Bytes a = Attribute(0x30, length);
    WriteLittleEndian16(a.data() + 0x14, 0x18);
    WriteLittleEndian32(a.data() + 0x18, parent);
    a[0x58] = quint8(name.size());
    a[0x59] = ns;
    for (int i = 0; i < name.size(); ++i)
        WriteLittleEndian16(a.data() + 0x5A + 2 * i, name.at(i).unicode());
    return a;
}

// The file attribute flags of $STANDARD_INFORMATION start at 0x20 of the value, 0x38 of the
// attribute. Byte 0x39 holds their bits 8 to 15, so passing 8 sets 0x0800, the compressed flag.
Bytes StandardInfo(quint8 byte39 = 0)
{
    Bytes a = Attribute(0x10, 0x60);
    WriteLittleEndian16(a.data() + 0x14, 0x18);
    a[0x39] = byte39;
    return a;
}

// Places the value straight behind the 0x18-byte header. The exact length goes to 0x10, while the
// attribute itself is padded to 8: "hello" takes 24 + 5 = 29 bytes, padded to 32.
Bytes ResidentData(const QByteArray &value)
{
    Bytes a = Attribute(0x80, quint32((0x18 + value.size() + 7) & ~7));
    WriteLittleEndian32(a.data() + 0x10, quint32(value.size()));
    WriteLittleEndian16(a.data() + 0x14, 0x18);
    std::memcpy(a.data() + 0x18, value.constData(), size_t(value.size()));
    return a;
}

Bytes NonResident(quint8 type, const Bytes &pairs, quint16 flags = 0, quint16 unit = 0)
{
    // The extra byte in the sum guarantees a zero after the mapping pairs, so a list ends even
    // when the row gives no terminator. Five bytes of pairs make 0x48 in all.
    Bytes a = Attribute(type, quint32((0x40 + pairs.size() + 1 + 7) & ~size_t(7)));
    a[8] = 1;
    // Attribute flags at 0x0C, offset of the mapping pairs at 0x20, compression unit as a power of
    // two at 0x22: a unit of 4 means 16 clusters.
    WriteLittleEndian16(a.data() + 0x0C, flags);
    WriteLittleEndian16(a.data() + 0x20, 0x40);
    WriteLittleEndian16(a.data() + 0x22, unit);
    std::memcpy(a.data() + 0x40, pairs.data(), pairs.size());
    return a;
}

// Byte 0x40 tells a filled index root from an empty one. With zero there, ParseFileRecord is
// expected to report no index entries.
Bytes IndexRoot(bool holdsEntries)
{
    Bytes a = Attribute(0x90, 0x58);
    WriteLittleEndian16(a.data() + 0x14, 0x18);
    a[0x40] = holdsEntries ? 0x23 : 0;
    return a;
}

// One attribute-list entry: type, record number.
Bytes ListEntry(quint8 type, quint32 record)
{
    Bytes e(32, 0);
    e[0] = type;
    // The entry length at offset 4 is the step to the next entry; the record that holds the
    // attribute is named at offset 16.
    WriteLittleEndian16(e.data() + 4, 32);
    WriteLittleEndian32(e.data() + 16, record);
    return e;
}

Bytes AttributeList(const QVector<QPair<quint8, quint32>> &entries)
{
    Bytes value;
    for (const auto &e : entries) {
        const Bytes one = ListEntry(e.first, e.second);
        value.insert(value.end(), one.begin(), one.end());
    }
    // The header of 24 bytes plus entries of 32 is already a multiple of 8, so no rounding is
    // needed here.
    Bytes a = Attribute(0x20, quint32(0x18 + value.size()));
    WriteLittleEndian32(a.data() + 0x10, quint32(value.size()));
    WriteLittleEndian16(a.data() + 0x14, 0x18);
    std::memcpy(a.data() + 0x18, value.data(), value.size());
    return a;
}

// A FILE record of `size` bytes with the given attributes, protected by its
// update-sequence array as on disk (sector ends replaced by the number).
Bytes Record(const QVector<Bytes> &attributes, quint32 size = 1024, char kind = '0', bool protect = true)
{
    Bytes r(size, 0);
    std::memcpy(r.data(), "FILE", 4);
    const quint32 array = kind == '*' ? 0x2A : 0x30;
    WriteLittleEndian16(r.data() + 4, quint16(array));
    WriteLittleEndian16(r.data() + 6, quint16(size / 512 + 1));
    WriteLittleEndian16(r.data() + 0x16, 1);
    // Attributes begin after the array, rounded up to 8. For 1024 bytes and '0' that is 0x30 + 2 +
    // 4 = 0x36, hence 0x38, the start the tests below count from. Other sizes and kinds give other
    // starts.
    quint32 at = (array + 2 + 2 * (size / 512) + 7) & ~7u;
    WriteLittleEndian16(r.data() + 0x14, quint16(at));
    for (const Bytes &a : attributes) {
        // The four bytes are kept for the end marker written after the last attribute.
        if (at + a.size() + 4 > size)
            qFatal("attributes do not fit the record");
        std::memcpy(r.data() + at, a.data(), a.size());
        at += quint32(a.size());
    }
    WriteLittleEndian32(r.data() + at, 0xFFFFFFFF);
    // Protection comes last, because the array has to save the final bytes of each 512-byte stride
    // before the sequence number overwrites them. Any change a test makes later must avoid those
    // positions or allow for them.
    if (protect) {
        WriteLittleEndian16(r.data() + array, 0x0007);
        for (quint32 i = 0; i < size / 512; ++i) {
            std::memcpy(r.data() + array + 2 + 2 * i, r.data() + (i + 1) * 512 - 2, 2);
            WriteLittleEndian16(r.data() + (i + 1) * 512 - 2, 0x0007);
        }
    }
    return r;
}

QString Take(char16_t *name)
{
    std::unique_ptr<char16_t[]> owned(name);
    return owned ? QString::fromUtf16(owned.get()) : QStringLiteral("<none>");
}

// Expected form of both run record types. Plain runs have no compressed or sparse field, so the
// plain test fills these two with 0. The field member is the raw offset as stored, not a cluster
// position.
struct Run
{
    quint32 length;
    quint32 field;
    quint8 size;
    quint8 tag;
    quint8 compressed;
    quint8 sparse;
    bool operator==(const Run &o) const
    {
        return length == o.length && field == o.field && size == o.size && tag == o.tag
            && compressed == o.compressed && sparse == o.sparse;
    }
};

// Lets QCOMPARE print a run when it fails. Qt Test frees the text with delete[], which is why it
// comes from qstrdup. The tag is shown as a number: 83 for 'S', 77 for 'M'.
char *toString(const Run &r)
{
    return qstrdup(QStringLiteral("{%1,%2,%3,%4,%5,%6}")
                       .arg(r.length).arg(r.field).arg(r.size).arg(int(r.tag)).arg(r.compressed).arg(r.sparse)
                       .toLatin1().constData());
}

} // namespace

// These types are used as data columns, which requires a meta-type declaration outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(QVector<Run>)

class TstNtfsRecords : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void fixup_data();
    void fixup();
    void names_data();
    void names();
    void parseFileRecord_data();
    void parseFileRecord();
    void extensionRecords_data();
    void extensionRecords();
    void decodeRuns_data();
    void decodeRuns();
    void compressedUnits_data();
    void compressedUnits();
    void sharedBufferGrows();
    void lznt1_data();
    void lznt1();
    void mftRecordSector_data();
    void mftRecordSector();
    void mftRecordPosition_data();
    void mftRecordPosition();
};

// The run list and read buffers are shared through gApp. Freeing them after each row keeps one
// row's buffer and size from hiding a growth or allocation mistake in the next.
void TstNtfsRecords::cleanup()
{
    gApp.FreeRunListBuffer();
    gApp.FreeReadBuffer();
}

void TstNtfsRecords::fixup_data()
{
    QTest::addColumn<quint32>("units");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<char>("kind");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("loose");
    QTest::addColumn<int>("tornStride"); // a stride whose end holds another number, or -1
    QTest::addColumn<bool>("ok");

    QTest::newRow("FILE0") << 1u << 1024u << '0' << QByteArray("FILE") << false << -1 << true;
    QTest::newRow("FILE* array at 0x2A") << 1u << 1024u << '*' << QByteArray("FILE") << false << -1 << true;
    // The record size follows from the sector units: 1 stands for 1024-byte records, 8 for
    // 4096-byte ones with eight sector ends to restore.
    QTest::newRow("4096-byte record, eight ends") << 8u << 4096u << '0' << QByteArray("FILE") << false << -1 << true;
    QTest::newRow("damaged signature") << 1u << 1024u << '0' << QByteArray("BAAD") << false << -1 << false;
    // The loose mode forgives a wrong signature but not a wrong sector end, as the last row shows.
    // It also covers only the layout with the array at 0x30; the same damage on FILE* is refused.
    QTest::newRow("damaged signature, loose") << 1u << 1024u << '0' << QByteArray("BAAD") << true << -1 << true;
    QTest::newRow("damaged FILE*, loose") << 1u << 1024u << '*' << QByteArray("BAAD") << true << -1 << false;
    QTest::newRow("first sector torn") << 1u << 1024u << '0' << QByteArray("FILE") << false << 0 << false;
    QTest::newRow("last of eight sectors torn") << 8u << 4096u << '0' << QByteArray("FILE") << false << 7 << false;
    QTest::newRow("torn, loose") << 1u << 1024u << '0' << QByteArray("BAAD") << true << 1 << false;
}

void TstNtfsRecords::fixup()
{
    QFETCH(quint32, units);
    QFETCH(quint32, size);
    QFETCH(char, kind);
    QFETCH(QByteArray, signature);
    QFETCH(bool, loose);
    QFETCH(int, tornStride);
    QFETCH(bool, ok);
    // Built without protection, because the array is filled by hand below. The attributes end at
    // byte 256 in the 1024-byte record, well before the first sector end, so the marker values
    // overwrite nothing of use.
    Bytes plain = Record({StandardInfo(), FileName(1, "a.txt")}, size, kind, false);
    for (quint32 i = 0; i < size / 512; ++i)
        WriteLittleEndian16(plain.data() + (i + 1) * 512 - 2, quint16(0xA000 + i)); // what the fixup must restore
    Bytes r = plain;
    const quint32 array = kind == '*' ? 0x2A : 0x30;
    WriteLittleEndian16(r.data() + array, 0x0007);
    // Each sector end goes into the array with its own value, 0xA000 + i, so a fixup that mixed up
    // the slots would restore the wrong bytes.
    for (quint32 i = 0; i < size / 512; ++i) {
        WriteLittleEndian16(r.data() + array + 2 + 2 * i, quint16(0xA000 + i));
        WriteLittleEndian16(r.data() + (i + 1) * 512 - 2, 0x0007);
    }
    std::memcpy(r.data(), signature.constData(), 4);
    if (tornStride >= 0)
        WriteLittleEndian16(r.data() + (tornStride + 1) * 512 - 2, 0x0006);
    const Bytes written = r;
    NTFileSys reader;
    reader.SectorUnits = units;
    QCOMPARE(reader.ApplyRecordFixup(r.data(), loose), ok);
    // A refused record must stay as it was, down to the last byte. All ends therefore have to be
    // checked before the first one is restored; with the eighth end torn, a single pass would
    // already have changed seven.
    if (!ok)
        QVERIFY(r == written);
    for (quint32 i = 0; ok && i < size / 512; ++i)
        QCOMPARE(ReadLittleEndian16(r.data() + (i + 1) * 512 - 2), quint16(0xA000 + i));
    // Applying it twice changes nothing more.
    const Bytes once = r;
    // After a successful fixup the ends hold 0xA000 + i and no longer match the sequence number 7,
    // so a second call finds nothing it may restore. Only the bytes are compared, not the return
    // value.
    reader.ApplyRecordFixup(r.data(), loose);
    QVERIFY(r == once);
}

void TstNtfsRecords::names_data()
{
    QTest::addColumn<Bytes>("record");
    QTest::addColumn<QString>("longName");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<quint32>("parent");

    QTest::newRow("Win32 then DOS") << Record({StandardInfo(), FileName(1, "Long Name.txt", 40), FileName(2, "LONGNA~1.TXT", 40)})
                                    << "Long Name.txt" << "LONGNA~1.TXT" << 40u;
    // The order of the two attributes must not matter. The Win32 name is the long one even when
    // the DOS name comes first, so the search may not stop at the first name it meets.
    QTest::newRow("DOS then Win32") << Record({FileName(2, "LONGNA~1.TXT"), FileName(1, "Long Name.txt")})
                                    << "Long Name.txt" << "LONGNA~1.TXT" << 5u;
    // A single name serves for both getters, whatever its namespace.
    QTest::newRow("DOS only") << Record({StandardInfo(), FileName(2, "ONLY.TXT", 77)}) << "ONLY.TXT" << "ONLY.TXT" << 77u;
    // A POSIX name that comes first settles both answers; the Win32 name after it is not used.
    QTest::newRow("POSIX first") << Record({FileName(0, "posix"), FileName(1, "win")}) << "posix" << "posix" << 5u;
    QTest::newRow("Win32 and DOS in one") << Record({FileName(3, "both.txt")}) << "both.txt" << "both.txt" << 5u;
    QTest::newRow("no name") << Record({StandardInfo()}) << "<none>" << "<none>" << 0u;
    // A name of length 0 gives a null pointer, but the attribute still counts for the parent
    // number, which is 5 and not 0.
    QTest::newRow("empty name") << Record({FileName(1, "")}) << "<none>" << "<none>" << 5u;

    // A name whose length runs past the record is not copied.
    Bytes past = Record({Attribute(0x50, 840), FileName(1, "x")});
    past[0x38 + 840 + 0x58] = 200;
    QTest::newRow("name past the record") << past << "<none>" << "<none>" << 5u;
    Bytes noFixup = Record({FileName(1, "x")});
    // Byte 4 belongs to the signature check too: FILEX is neither FILE0 nor FILE*, so even the
    // parent lookup finds nothing.
    noFixup[4] = 'X';
    QTest::newRow("not a FILE record") << noFixup << "<none>" << "<none>" << 0u;
}

void TstNtfsRecords::names()
{
    QFETCH(Bytes, record);
    QFETCH(QString, longName);
    QFETCH(QString, shortName);
    QFETCH(quint32, parent);
    NTFileSys reader;
    reader.SectorUnits = 1;
    // All three getters get the same buffer, so the later ones work on the record as the earlier
    // ones left it.
    QCOMPARE(Take(reader.GetLongFileName(record.data())), longName);
    QCOMPARE(Take(reader.GetShortFileName(record.data())), shortName);
    // The start value 99 shows that the getter writes 0 when there is no name attribute, instead
    // of leaving the variable alone.
    quint32 got = 99;
    reader.GetParentRecordNumber(record.data(), &got);
    QCOMPARE(got, parent);
}

void TstNtfsRecords::parseFileRecord_data()
{
    QTest::addColumn<Bytes>("record");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("dataOffset"); // -1: attribute offset of the 3rd attribute
    QTest::addColumn<int>("resident");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("indexEntries");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("attributeList");

    // Offsets used to work out the expected positions: first attribute at 0x38, standard
    // information 0x60 long, the name "f.txt" 0x68 long.
    const int first = 0x38;
    const int si = 0x60;
    const int fn = int(FileName(1, "f.txt").size());
    const Bytes pairs{0x21, 0x04, 0x10, 0x00, 0x00};
    // For resident data the offset is that of the attribute itself, 56 + 96 + 104 = 256. For
    // non-resident data it points 0x40 further, to the mapping pairs. Stream 0x20 stands for file
    // data, 0x10 for a folder index.
    QTest::newRow("resident data") << Record({StandardInfo(), FileName(1, "f.txt"), ResidentData("hello")}) << 1
                                   << first + si + fn << 1 << 0x20 << 0 << 0 << false;
    QTest::newRow("non-resident data") << Record({StandardInfo(), FileName(1, "f.txt"), NonResident(0x80, pairs)}) << 1
                                       << first + si + fn + 0x40 << 0 << 0x20 << 0 << 0 << false;
    // Compression can be announced in the standard information or in the flags of the data
    // attribute; either one alone gives kind 1. The sparse flag 0x8000 must not, and the encrypted
    // flag 0x4000 gives kind 2.
    QTest::newRow("compressed by standard info") << Record({StandardInfo(8), NonResident(0x80, pairs)}) << 1
                                                 << first + si + 0x40 << 0 << 0x20 << 0 << 1 << false;
    QTest::newRow("compressed by data header") << Record({StandardInfo(), NonResident(0x80, pairs, 0x0001, 4)}) << 1
                                               << first + si + 0x40 << 0 << 0x20 << 0 << 1 << false;
    QTest::newRow("sparse is not compressed") << Record({StandardInfo(), NonResident(0x80, pairs, 0x8000, 4)}) << 1
                                              << first + si + 0x40 << 0 << 0x20 << 0 << 0 << false;
    QTest::newRow("encrypted") << Record({StandardInfo(), NonResident(0x80, pairs, 0x4000)}) << 1
                               << first + si + 0x40 << 0 << 0x20 << 0 << 2 << false;
    // With an index allocation present the offset leads to its mapping pairs, and the entries in
    // the root are reported separately in indexEntries. A folder with only a root reports them as
    // resident data instead.
    QTest::newRow("folder, root and allocation") << Record({StandardInfo(), IndexRoot(true), NonResident(0xA0, pairs)}) << 1
                                                 << first + si + 0x58 + 0x40 << 0 << 0x10 << first + si + 64 << 0 << false;
    QTest::newRow("folder, empty root and allocation") << Record({StandardInfo(), IndexRoot(false), NonResident(0xA0, pairs)})
                                                       << 1 << first + si + 0x58 + 0x40 << 0 << 0x10 << 0 << 0 << false;
    QTest::newRow("folder, root only") << Record({StandardInfo(), IndexRoot(true)}) << 1 << first + si + 64 << 1 << 0x10
                                       << 0 << 0 << false;
    // A record without data of its own still succeeds when it has an attribute list, with offset
    // 0. The caller then has to look up the extension records.
    QTest::newRow("data only in extension records") << Record({StandardInfo(), AttributeList({{0x80, 70}})}) << 1 << 0
                                                    << 0 << 0x10 << 0 << 0 << true;
    QTest::newRow("no data, no list") << Record({StandardInfo(), FileName(1, "f")}) << 0 << 0 << 0 << 0 << 0 << 0 << false;

    // Short fillers bring the walk to its limit of 29 attributes. The 29th starts at 56 + 28 * 16
    // = 504, so the sector end at 510 falls inside its length field, and that part is kept in the
    // update-sequence array.
    QVector<Bytes> fillers(28, Attribute(0x40, 16));
    QVector<Bytes> at29 = fillers;
    at29.append(ResidentData("x"));
    QTest::newRow("29th attribute data") << Record(at29) << 1 << first + 28 * 16 << 1 << 0x20 << 0 << 0 << false;
    QVector<Bytes> at30 = fillers;
    at30.append(Attribute(0x40, 16));
    at30.append(ResidentData("x"));
    QTest::newRow("30th attribute data refused") << Record(at30) << 0 << 0 << 0 << 0 << 0 << 0 << false;

    Bytes zeroLength = Record({Attribute(0x40, 16), ResidentData("x")});
    // A length of 0 would keep the walk on the same attribute for ever, so it has to end the
    // search. The data attribute behind it is not found.
    WriteLittleEndian32(zeroLength.data() + first + 4, 0);
    QTest::newRow("attribute length 0") << zeroLength << 0 << 0 << 0 << 0 << 0 << 0 << false;
    Bytes pastEnd = Record({ResidentData("x")});
    // Only four bytes remain at offset 1020, too few for an attribute header.
    WriteLittleEndian16(pastEnd.data() + 0x14, 1020);
    QTest::newRow("first attribute past the record") << pastEnd << 0 << 0 << 0 << 0 << 0 << 0 << false;
    Bytes farPairs = Record({NonResident(0x80, pairs)});
    // The attribute is changed before it is copied to 0x3A0, so the copy carries the bad offset.
    // The pairs would start at 928 + 255 = 1183, beyond the 1024 bytes, and the parse must refuse
    // the record.
    farPairs[first + 0x20] = 0xFF;
    WriteLittleEndian16(farPairs.data() + 0x14, 0x3A0);
    std::memmove(farPairs.data() + 0x3A0, farPairs.data() + first, 0x48);
    QTest::newRow("mapping pairs past the record") << farPairs << 0 << 0x3A0 + 0xFF << 0 << 0x20 << 0 << 0 << false;
}

void TstNtfsRecords::parseFileRecord()
{
    QFETCH(Bytes, record);
    QFETCH(int, result);
    QFETCH(int, dataOffset);
    QFETCH(int, resident);
    QFETCH(int, stream);
    QFETCH(int, indexEntries);
    QFETCH(int, kind);
    QFETCH(bool, attributeList);
    NTFileSys reader;
    reader.SectorUnits = 1;
    // Set in advance, so that the parse has to clear the flag itself when a record has no
    // attribute list.
    reader.HasAttributeList = 1;
    FileRecordInfo info{};
    QCOMPARE(reader.ParseFileRecord(record.data(), &info), result);
    QCOMPARE(bool(reader.HasAttributeList), attributeList);
    // After a failure the other columns of the row have no meaning and are not compared.
    if (!result)
        return;
    QCOMPARE(int(info.dataOffset), dataOffset);
    QCOMPARE(int(info.resident), resident);
    QCOMPARE(int(info.stream), stream);
    QCOMPARE(int(info.indexEntries), indexEntries);
    QCOMPARE(int(info.attributeKind), kind);
}

void TstNtfsRecords::extensionRecords_data()
{
    QTest::addColumn<Bytes>("record");
    QTest::addColumn<QVector<quint32>>("expected");

    // Only the data entries count, but they include the one for record 64, which also holds the
    // other attributes. The result keeps list order.
    QTest::newRow("file") << Record({StandardInfo(), AttributeList({{0x10, 64}, {0x30, 64}, {0x80, 64}, {0x80, 70}, {0x80, 71}})})
                          << QVector<quint32>{64, 70, 71};
    // The search takes one unbroken group of data entries. Type 0xB0 ends it, so record 73 is not
    // reported.
    QTest::newRow("data ends at another type")
        << Record({AttributeList({{0x80, 70}, {0x80, 71}, {0xB0, 72}, {0x80, 73}})}) << QVector<quint32>{70, 71};
    // For a folder the index allocation entries after the root are wanted. The root's own record
    // 64 is not part of the result, and without an allocation the list is empty.
    QTest::newRow("folder: root, then allocation")
        << Record({AttributeList({{0x10, 64}, {0x90, 64}, {0xA0, 80}, {0xA0, 81}})}) << QVector<quint32>{80, 81};
    QTest::newRow("folder: root without allocation") << Record({AttributeList({{0x90, 64}, {0xB0, 64}})})
                                                     << QVector<quint32>{};
    QTest::newRow("no data entry") << Record({AttributeList({{0x10, 64}, {0x30, 64}})}) << QVector<quint32>{};
    QTest::newRow("no list") << Record({StandardInfo(), ResidentData("x")}) << QVector<quint32>{};
    // A list value longer than the record stops at the record's end.
    Bytes overlong = Record({AttributeList({{0x80, 70}, {0x80, 71}})});
    WriteLittleEndian32(overlong.data() + 0x38 + 0x10, 0x7FFFFFFF);
    QTest::newRow("list length past the record") << overlong << QVector<quint32>{70, 71};
}

void TstNtfsRecords::extensionRecords()
{
    QFETCH(Bytes, record);
    QFETCH(QVector<quint32>, expected);
    NTFileSys reader;
    reader.SectorUnits = 1;
    ExtensionRecordNode *list = reader.GetExtensionRecords(record.data());
    QVector<quint32> got;
    for (ExtensionRecordNode *n = list; n; n = n->next)
        got.append(n->recordNumber);
    // Freed before the comparison, since a failing QCOMPARE returns at once and would leak the
    // list.
    FreeExtensionRecords(list);
    QCOMPARE(got, expected);
}

void TstNtfsRecords::decodeRuns_data()
{
    QTest::addColumn<Bytes>("pairs");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QVector<Run>>("runs");
    QTest::addColumn<QVector<qint64>>("clusters"); // by the position rule, -1 sparse
    QTest::addColumn<quint64>("covered");

    // In the header byte the low half gives the size of the length, the high half that of the
    // offset. 0xF0 is -16, counted from the start of the previous run: 0x20 - 0x10 = 0x10. The
    // total is in sectors, (16 + 8) * 2 = 48.
    QTest::newRow("second run moves back 16 clusters")
        << Bytes{0x11, 0x10, 0x20, 0x11, 0x08, 0xF0, 0x00} << false
        << QVector<Run>{{16, 0x20, 1, 'S', 0, 0}, {8, 0xF0, 1, 'M', 0, 0}} << QVector<qint64>{0x20, 0x10} << 48ull;
    // A run without an offset is sparse and does not move the position: the third run's 0x100 is
    // added to 0x31000, giving 0x31100. The bytes 30 00 01 are the little-endian length 0x10030.
    QTest::newRow("sparse between, three-byte length")
        << Bytes{0x31, 0x01, 0x00, 0x10, 0x03, 0x03, 0x30, 0x00, 0x01, 0x22, 0x02, 0x00, 0x00, 0x01, 0x00} << false
        << QVector<Run>{{1, 0x31000, 3, 'S', 0, 0}, {0x10030, 0, 0, 'M', 0, 0}, {2, 0x100, 2, 'M', 0, 0}}
        << QVector<qint64>{0x31000, -1, 0x31100} << quint64(3 + 0x10030) * 2;
    // All four offset bytes are 0xFF, meaning -1, so the run lies at 0x3F. The record keeps the
    // raw 0xFFFFFFFF; the sign is applied when the position is worked out.
    QTest::newRow("four-byte offset, negative") << Bytes{0x11, 0x05, 0x40, 0x41, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}
                                                << false << QVector<Run>{{5, 0x40, 1, 'S', 0, 0}, {1, 0xFFFFFFFF, 4, 'M', 0, 0}}
                                                << QVector<qint64>{0x40, 0x3F} << 12ull;
    QTest::newRow("length field of 5 bytes") << Bytes{0x15, 1, 2, 3, 4, 5, 9, 0x00} << false << QVector<Run>{}
                                             << QVector<qint64>{} << 0ull;
    // The first run is valid, but without append a malformed pair discards the whole list. The
    // next row shows the other rule: with append the runs before the damage are kept and counted.
    QTest::newRow("offset field of 5 bytes") << Bytes{0x11, 0x04, 0x08, 0x51, 1, 1, 2, 3, 4, 5, 0} << false
                                             << QVector<Run>{} << QVector<qint64>{} << 0ull;
    QTest::newRow("malformed keeps the runs when appending")
        << Bytes{0x11, 0x04, 0x08, 0x0F, 0x00} << true << QVector<Run>{{4, 8, 1, 'S', 0, 0}} << QVector<qint64>{8}
        << 8ull;
    QTest::newRow("empty list") << Bytes{0x00} << false << QVector<Run>{} << QVector<qint64>{} << 0ull;
}

void TstNtfsRecords::decodeRuns()
{
    QFETCH(Bytes, pairs);
    QFETCH(bool, append);
    QFETCH(QVector<Run>, runs);
    QFETCH(QVector<qint64>, clusters);
    QFETCH(quint64, covered);
    Bytes record = Record({NonResident(0x80, pairs)});
    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.SectorsPerCluster = 2;
    quint16 offset = 0x38 + 0x40;
    quint32 count = 0;
    // Large enough that the limit of the buffer plays no part in these rows.
    Bytes buffer(0x800000, 0);
    QCOMPARE(reader.DecodeRunListInto(record.data(), &offset, &count, append, buffer.data(), quint32(buffer.size())),
             covered);
    QCOMPARE(int(count), runs.size());
    qint64 cluster = 0;
    for (int i = 0; i < runs.size(); ++i) {
        RunRecord r;
        // Records lie back to back at kRunRecordBytes, so an entry may be unaligned; memcpy avoids
        // reading it through a pointer.
        std::memcpy(&r, buffer.data() + i * kRunRecordBytes, sizeof r);
        QCOMPARE((Run{r.length, r.offsetField, r.offsetSize, r.tag, 0, 0}), runs[i]);
        QCOMPARE(r.link, quint64(0));
        // The position is carried from run to run, since each offset is relative to the one
        // before. Sparse runs pass through as well and must leave it unchanged.
        cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
        QCOMPARE(r.offsetSize ? cluster : -1, clusters[i]);
    }
    // The shared-buffer form decodes the same runs.
    offset = 0x38 + 0x40;
    quint32 sharedCount = 0;
    QCOMPARE(reader.DecodeRunList(record.data(), &offset, &sharedCount, append), covered);
    QCOMPARE(sharedCount, count);
    QVERIFY(std::equal(buffer.begin(), buffer.begin() + count * kRunRecordBytes, gApp.RunListBuffer));
    // So does the list form, which gives nothing for a malformed list.
    quint64 nodeCovered = 0;
    const auto nodes = reader.DecodeRunListNodes(record.data(), 0x38 + 0x40, &nodeCovered);
    // The only row with append set is the malformed one, and the list form drops even its valid
    // first run. The other malformed rows expect no runs anyway.
    QCOMPARE(int(nodes.size()), append ? 0 : runs.size());
}

void TstNtfsRecords::compressedUnits_data()
{
    QTest::addColumn<Bytes>("pairs");
    QTest::addColumn<QVector<Run>>("runs");

    // Lengths in clusters; the unit is 16 clusters.
    QTest::newRow("one unit: 5 data + 11 sparse") << Bytes{0x21, 0x05, 0x00, 0x01, 0x01, 0x0B, 0x00}
                                                  << QVector<Run>{{5, 0x100, 2, 'S', 1, 0}, {11, 0, 0, 'M', 1, 0}};
    // The run of 21 is cut at the unit border: 16 clusters are stored plainly, the other 5 begin a
    // compressed unit. The split piece has offset size 0 and carries its own cluster, 0x100 + 16 =
    // 0x110, instead of a relative offset.
    QTest::newRow("21 + 11: 16 plain, 5 compressed, the rest")
        << Bytes{0x21, 0x15, 0x00, 0x01, 0x01, 0x0B, 0x00}
        << QVector<Run>{{16, 0x100, 2, 'S', 0, 0}, {5, 0x110, 0, 'M', 1, 0}, {11, 0, 0, 'M', 1, 0}};
    // The sparse run is cut too: 11 clusters complete the unit started by the 5, and the remaining
    // 9 are a real hole with the sparse flag. The inserted piece of 11 has tag 0.
    QTest::newRow("21 + 20: tail piece, then sparse")
        << Bytes{0x21, 0x15, 0x00, 0x01, 0x01, 0x14, 0x00}
        << QVector<Run>{{16, 0x100, 2, 'S', 0, 0}, {5, 0x110, 0, 'M', 1, 0}, {11, 0, 0, 0, 1, 0}, {9, 0, 0, 'M', 0, 1}};
    // A data run that ends on a unit border is stored uncompressed, so the sparse run after it is
    // a hole and not the padding of a unit.
    QTest::newRow("16 + 16: a stored unit and a sparse unit")
        << Bytes{0x21, 0x10, 0x00, 0x01, 0x01, 0x10, 0x00} << QVector<Run>{{16, 0x100, 2, 'S', 0, 0}, {16, 0, 0, 'M', 0, 1}};
    // 32 is a multiple of 16, so the run stays whole; a cut here would leave a piece of length 0.
    QTest::newRow("32 + 16: no empty split piece")
        << Bytes{0x21, 0x20, 0x00, 0x01, 0x01, 0x10, 0x00} << QVector<Run>{{32, 0x100, 2, 'S', 0, 0}, {16, 0, 0, 'M', 0, 1}};
    QTest::newRow("sparse first") << Bytes{0x01, 0x10, 0x11, 0x03, 0x20, 0x01, 0x0D, 0x00}
                                  << QVector<Run>{{16, 0, 0, 'S', 0, 1}, {3, 0x20, 1, 'M', 1, 0}, {13, 0, 0, 'M', 1, 0}};
}

void TstNtfsRecords::compressedUnits()
{
    QFETCH(Bytes, pairs);
    QFETCH(QVector<Run>, runs);
    Bytes record = Record({StandardInfo(8), NonResident(0x80, pairs)});
    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.SectorsPerCluster = 8;
    // The standard information stands before the data attribute here, so the pairs start 0x60
    // later than in the plain run tests.
    quint16 offset = 0x38 + 0x60 + 0x40;
    quint32 count = 0;
    Bytes buffer(0x10000, 0);
    const quint64 covered =
        reader.DecodeCompressedRunListInto(record.data(), &offset, &count, false, buffer.data(), quint32(buffer.size()));
    QVector<Run> got;
    quint64 clusters = 0;
    for (quint32 i = 0; i < count; ++i) {
        CompressedRunRecord r;
        std::memcpy(&r, buffer.data() + i * kCompressedRunRecordBytes, sizeof r);
        got.append(Run{r.length, r.offsetField, r.offsetSize, r.tag, r.compressed, r.sparse});
        clusters += r.length;
    }
    QCOMPARE(got, runs);
    // Compares in sectors, with 8 per cluster. Padding and holes are included in the total, so the
    // first row covers 16 clusters, or 128 sectors.
    QCOMPARE(covered, clusters * 8); // every piece counts
}

void TstNtfsRecords::sharedBufferGrows()
{
    // A small shared buffer grows in 1 MiB steps instead of overflowing.
    Bytes pairs;
    // A hundred runs of one cluster, each 2 clusters after the last. Their 301 bytes of pairs
    // still end before the first sector end of the record.
    for (int i = 0; i < 100; ++i)
        pairs.insert(pairs.end(), {0x11, 0x01, 0x02});
    pairs.push_back(0);
    Bytes record = Record({NonResident(0x80, pairs)});
    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.SectorsPerCluster = 1;
    // Only the size is set and no buffer is assigned here. The hundred runs need more room than
    // that, so exactly one growth step is expected.
    gApp.RunListBufferSize = 1000; // room for 53 records
    quint16 offset = 0x38 + 0x40;
    quint32 count = 0;
    QCOMPARE(reader.DecodeRunList(record.data(), &offset, &count, false), 100ull);
    QCOMPARE(count, 100u);
    QCOMPARE(gApp.RunListBufferSize, 1000u + 0x100000u);
    // The Into form stops at its limit and keeps what it has.
    Bytes small(20 * kRunRecordBytes, 0);
    offset = 0x38 + 0x40;
    count = 0;
    QCOMPARE(reader.DecodeRunListInto(record.data(), &offset, &count, false, small.data(), quint32(small.size())), 18ull);
    QCOMPARE(count, 18u);
}

void TstNtfsRecords::lznt1_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<quint32>("capacity");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected"); // the counted output
    QTest::addColumn<quint32>("length");

    // Header 0xB005 announces 5 + 1 bytes of compressed data. Flag byte 08 means three literals,
    // then a back-reference. Token 0x2003 at position 3 has 4 displacement bits: back 2 + 1 = 3,
    // length 3 + 3 = 6. The copy reads bytes it has just written, so it must go byte by byte.
    const QByteArray abc = QByteArray::fromHex("05b0" "08616263" "0320");
    QTest::newRow("literals and an overlapping back-reference") << abc << 4096u << true << QByteArray("abcabcabc") << 9u;
    // 17 literals, then a back-reference at P = 17: 5 displacement bits.
    const QByteArray split = QByteArray::fromHex("15b0" "00" "3031323334353637" "00" "3839616263646566" "02" "67" "0e80");
    QTest::newRow("position-dependent split") << split << 4096u << true << QByteArray("0123456789abcdefg0123456789abcdefg")
                                              << 34u;
    // Header 0x3FFF has the compressed bit clear and the size field 0x0FFF, so 4096 bytes follow
    // as they are. The next row has one byte less and is refused.
    QByteArray stored = QByteArray::fromHex("ff3f") + QByteArray(4096, 'z');
    QTest::newRow("stored chunk") << stored << 4096u << true << QByteArray(4096, 'z') << 4096u;
    QByteArray storedShort = QByteArray::fromHex("fe3f") + QByteArray(4095, 'z');
    QTest::newRow("stored chunk with size field not 0x0FFF") << storedShort << 8192u << false << QByteArray() << 0u;
    // A chunk always occupies 4096 bytes of output. The gap after the first 9 is filled with
    // zeros, while the returned length counts only decoded bytes: 9 + 9 = 18.
    QTest::newRow("second chunk starts on the next 4096 bytes")
        << abc + abc << 8192u << true << QByteArray("abcabcabc") + QByteArray(4096 - 9, '\0') + QByteArray("abcabcabc")
        << 18u;
    // A zero header ends the stream successfully, and the chunk behind it is not decoded.
    QTest::newRow("end marker") << abc + QByteArray(2, '\0') + abc << 8192u << true << QByteArray("abcabcabc") << 9u;
    QTest::newRow("back-reference at the chunk start") << QByteArray::fromHex("03b0" "01" "0320" "61") << 4096u << false
                                                       << QByteArray() << 0u;
    // Token 0x5000 goes back 5 + 1 = 6 bytes with only one written. The call fails but still
    // reports the literal decoded before it; in the row above nothing had been written, so the
    // length is 0.
    QTest::newRow("back-reference before the chunk") << QByteArray::fromHex("03b0" "02" "61" "0050") << 4096u << false
                                                     << QByteArray("a") << 1u;
    // Header 0xB020 promises 33 bytes and the input holds 4.
    QTest::newRow("chunk past the input") << QByteArray::fromHex("20b0" "00616263") << 4096u << false << QByteArray() << 0u;
    // Nine bytes of output would fit, but a chunk is started only when a full 4096 bytes are free.
    // The same rule stops the second chunk at capacity 6000, where 1904 remain.
    QTest::newRow("no room for a chunk") << abc << 4095u << false << QByteArray() << 0u;
    QTest::newRow("second chunk without room keeps the first") << abc + abc << 6000u << false << QByteArray("abcabcabc")
                                                               << 9u;
    // When the output is exactly full after a chunk the rest of the input is ignored and the call
    // succeeds; a partly free output that is too small for a chunk is a failure.
    QTest::newRow("full output ends well") << abc + abc << 4096u << true << QByteArray("abcabcabc") << 9u;
}

void TstNtfsRecords::lznt1()
{
    QFETCH(QByteArray, input);
    QFETCH(quint32, capacity);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);
    QFETCH(quint32, length);
    // Guard bytes after the capacity must stay untouched.
    QByteArray output(int(capacity) + 64, '\x5A');
    // In and out value: the capacity before the call, the number of decoded bytes after it.
    quint32 got = capacity;
    QCOMPARE(DecompressLznt1(reinterpret_cast<quint8 *>(output.data()), &got,
                             reinterpret_cast<const quint8 *>(input.constData()), quint32(input.size())),
             ok);
    QCOMPARE(got, length);
    QCOMPARE(output.left(expected.size()), expected);
    QCOMPARE(output.mid(int(capacity)), QByteArray(64, '\x5A'));
    // The class member gets its own length variable, because the first call has already
    // overwritten the other one.
    quint32 member = capacity;
    QCOMPARE(NTFileSys::DecompressLznt1(reinterpret_cast<quint8 *>(output.data()), &member,
                                        reinterpret_cast<const quint8 *>(input.constData()), quint32(input.size())),
             ok);
}

namespace {

// Packs the records one after another, as the reader keeps its MFT run list.
QByteArray MftRuns(const QVector<RunRecord> &runs)
{
    QByteArray bytes;
    for (const RunRecord &r : runs)
        bytes.append(reinterpret_cast<const char *>(&r), sizeof r);
    return bytes;
}

} // namespace

void TstNtfsRecords::mftRecordSector_data()
{
    QTest::addColumn<quint32>("record");
    QTest::addColumn<quint64>("sector");
    QTest::addColumn<quint64>("second");

    // 512-byte sectors, one sector per cluster: run of 3 at 100, run of 5 at 200.
    QTest::newRow("first record") << 0u << 100ull << 0ull;
    // Record 1 covers list sectors 2 and 3. The first is the last of the run at 100, the other the
    // first of the run at 200, so the second half needs an address of its own.
    QTest::newRow("halves in two runs") << 1u << 102ull << 200ull;
    QTest::newRow("inside the second run") << 2u << 201ull << 0ull;
    QTest::newRow("last record") << 3u << 203ull << 0ull;
    // The runs hold 3 + 5 = 8 sectors, which is four records, 0 to 3. Record 4 would begin at list
    // sector 8, and 0 says that it has no place.
    QTest::newRow("beyond the run list") << 4u << 0ull << 0ull;
    // Record 5000 would need list sector 10000, more than the 4096 sectors of the volume.
    QTest::newRow("beyond the volume") << 5000u << 0ull << 0ull;
}

void TstNtfsRecords::mftRecordSector()
{
    QFETCH(quint32, record);
    QFETCH(quint64, sector);
    QFETCH(quint64, second);
    NTFileSys reader;
    reader.SectorUnits = 1;
    reader.SectorsPerCluster = 1;
    reader.VolumeSectors = 4096;
    // Offsets are relative: the second run's 100 is added to the first, which puts it at 200.
    reader.MftRunList = MftRuns({{0, 3, 100, 1, 'S'}, {0, 5, 100, 1, 'M'}});
    reader.MftRunCount = 2;
    // Starts with 7, so that the lookup has to write the 0 for an unsplit record itself.
    quint64 got = 7;
    QCOMPARE(reader.GetMftRecordSector(record, &got, false), sector);
    QCOMPARE(got, second);
    // The same list in the shared buffer.
    gApp.RunListBuffer = static_cast<quint8 *>(std::calloc(1, 1000));
    gApp.RunListBufferSize = 1000;
    std::memcpy(gApp.RunListBuffer, reader.MftRunList.constData(), size_t(reader.MftRunList.size()));
    reader.MftRunList.clear();
    QCOMPARE(reader.GetMftRecordSector(record, &got, true), sector);
    // With the member list emptied, the form that reads it finds nothing although the shared
    // buffer is filled and MftRunCount is still 2. The last argument alone selects the source.
    QCOMPARE(reader.GetMftRecordSector(record, &got, false), 0ull);
}

void TstNtfsRecords::mftRecordPosition_data()
{
    QTest::addColumn<quint32>("units");
    QTest::addColumn<quint32>("record");
    QTest::addColumn<quint64>("sector");
    QTest::addColumn<int>("offset");

    // One sector per cluster: run of 2 at 50, run of 3 at 80.
    QTest::newRow("2K: record 0") << 4u << 0u << 50ull << 0;
    QTest::newRow("2K: record 1") << 4u << 1u << 50ull << 1024;
    // Two records of 1024 bytes share a 2K sector: 3 / 2 = 1 with remainder 1, so the record is in
    // the second sector, 51, at byte 1024.
    QTest::newRow("2K: record 3") << 4u << 3u << 51ull << 1024;
    QTest::newRow("2K: second run") << 4u << 4u << 80ull << 0;
    QTest::newRow("2K: last") << 4u << 9u << 82ull << 1024;
    // The two runs cover 2 + 3 = 5 sectors, which hold ten records at 2K. Record 10 is the first
    // one outside.
    QTest::newRow("2K: beyond") << 4u << 10u << 0ull << 0;
    QTest::newRow("4K: record 6") << 8u << 6u << 51ull << 2048;
    // At 4K a sector holds four records: 9 / 4 = 2 with remainder 1. List sector 2 is the first of
    // the second run, at 80.
    QTest::newRow("4K: record 9") << 8u << 9u << 80ull << 1024;
    QTest::newRow("4K: beyond") << 8u << 20u << 0ull << 0;
}

void TstNtfsRecords::mftRecordPosition()
{
    QFETCH(quint32, units);
    QFETCH(quint32, record);
    QFETCH(quint64, sector);
    QFETCH(int, offset);
    NTFileSys reader;
    reader.SectorUnits = units;
    reader.SectorsPerCluster = 1;
    // Records of 1024 bytes per sector: 4 units of 512 bytes hold 2, 8 units hold 4. The lookup
    // divides by this number, so it has to agree with SectorUnits.
    reader.RecordsPerRead = quint8(units / 2);
    reader.MftRunList = MftRuns({{0, 2, 50, 1, 'S'}, {0, 3, 30, 1, 'M'}});
    reader.MftRunCount = 2;
    // Starts with 1, so that a row expecting offset 0 also proves that the value was written, even
    // when the record lies beyond the list.
    quint16 got = 1;
    QCOMPARE(reader.GetMftRecordPosition(record, &got, false), sector);
    QCOMPARE(int(got), offset);
}

QTEST_GUILESS_MAIN(TstNtfsRecords)
#include "tst_ntfs_records.moc"
