// The EXIF reader: JPEG and HEIC photos tagged by exiftool and exiv2 read
// back as exiftool (-n -j) and exiv2 (-pv) read them, both byte orders
// giving one record, HEIC blocks behind the item type's "Exif"; hand-built
// blocks for the edge cases (segments, references, directories beyond the
// data or too long, wrapping offsets and counts, formats); and every prefix
// of every photo read without a read outside the data (AddressSanitizer:
// the reader's sources are compiled into this test).
#include "FixtureRun.h"
#include "TestPaths.h"
#include "ui/preview/exif/ExifIfdEntry.h"
#include "ui/preview/exif/ExifInfo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtMath>
#include <QtTest>

#include <vector>

namespace {

using Fields = QVariantMap;

// Every field of the record by name.
Fields FieldsOf(const ExifInfo &i)
{
    // The record is flattened into a map so that a test can compare, change or drop fields by
    // name. The two reference letters go in as QChar, because a plain char would become an integer
    // in a QVariant and a failure would print 78 instead of N. A field missing from this list is
    // invisible to the comparisons in these tests.
    return Fields{
        {"IntelByteOrder", i.IntelByteOrder},
        {"ImageDescription", i.ImageDescription},
        {"Make", i.Make},
        {"Model", i.Model},
        {"Orientation", i.Orientation},
        {"BitsPerSample", i.BitsPerSample},
        {"Software", i.Software},
        {"DateTime", i.DateTime},
        {"DateTimeOriginal", i.DateTimeOriginal},
        {"DateTimeDigitized", i.DateTimeDigitized},
        {"SubSecTimeOriginal", i.SubSecTimeOriginal},
        {"RightsText", i.RightsText},
        {"ExposureTime", i.ExposureTime},
        {"FNumber", i.FNumber},
        {"ExposureProgram", i.ExposureProgram},
        {"IsoSpeed", i.IsoSpeed},
        {"ShutterSpeedValue", i.ShutterSpeedValue},
        {"ExposureBiasValue", i.ExposureBiasValue},
        {"SubjectDistance", i.SubjectDistance},
        {"FocalLength", i.FocalLength},
        {"FocalLength35mm", i.FocalLength35mm},
        {"FlashFired", i.FlashFired},
        {"FlashReturnedLight", i.FlashReturnedLight},
        {"FlashMode", i.FlashMode},
        {"MeteringMode", i.MeteringMode},
        {"ImageWidth", i.ImageWidth},
        {"ImageHeight", i.ImageHeight},
        {"GpsLatitude", i.GpsLatitude},
        {"GpsLongitude", i.GpsLongitude},
        {"GpsAltitude", i.GpsAltitude},
        {"GpsAltitudeRef", i.GpsAltitudeRef},
        {"GpsDop", i.GpsDop},
        {"GpsLatDegrees", i.GpsLatDegrees},
        {"GpsLatMinutes", i.GpsLatMinutes},
        {"GpsLatSeconds", i.GpsLatSeconds},
        {"GpsLatRef", QChar::fromLatin1(i.GpsLatRef)},
        {"GpsLonDegrees", i.GpsLonDegrees},
        {"GpsLonMinutes", i.GpsLonMinutes},
        {"GpsLonSeconds", i.GpsLonSeconds},
        {"GpsLonRef", QChar::fromLatin1(i.GpsLonRef)},
        {"LensFNumberMin", i.LensFNumberMin},
        {"LensFNumberMax", i.LensFNumberMax},
        {"LensFocalMin", i.LensFocalMin},
        {"LensFocalMax", i.LensFocalMax},
        {"FocalPlaneXResolution", i.FocalPlaneXResolution},
        {"FocalPlaneYResolution", i.FocalPlaneYResolution},
        {"FocalPlaneResolutionUnit", i.FocalPlaneResolutionUnit},
        {"LensMake", i.LensMake},
        {"LensModel", i.LensModel},
    };
}

// The baseline comes from Clear() itself and not from a list of defaults, so it can't tell whether
// Clear() sets the right values; the clear() test checks a few of them against constants.
const Fields &ClearedFields()
{
    // Built once on first use and shared by later calls, which get a reference to it.
    static const Fields cleared = [] {
        ExifInfo i;
        i.Clear();
        return FieldsOf(i);
    }();
    return cleared;
}

// Works on its own copy, since `f` comes by value, and replaces the key's value if there is one.
// Unlike ClearedWith it doesn't check the name: a misspelt key would be added as a new field and
// reported later as a difference.
Fields With(Fields f, const QString &key, const QVariant &value)
{
    f.insert(key, value);
    return f;
}

// The cleared record with `changes` over it.
Fields ClearedWith(const Fields &changes)
{
    // Starting from the cleared record makes the expectation cover the whole record: a field not
    // named in `changes` must come out of the parse in its cleared state.
    Fields f = ClearedFields();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // Catches a misspelt field name where the table is built, in builds that have Q_ASSERT
        // enabled.
        Q_ASSERT(f.contains(it.key()));
        f[it.key()] = it.value();
    }
    return f;
}

bool IsDouble(const QVariant &v)
{
    return v.userType() == QMetaType::Double;
}

// Names the first field that differs; doubles within `tolerance` (relative
// to the larger of 1 and the value).
QString FirstDifference(const Fields &got, const Fields &want, double tolerance = 1e-12)
{
    // The loop walks `want`, so fields that are only in `got` are not looked at. The photo tests
    // rely on this to compare a part of the record, or parts with different tolerances.
    for (auto it = want.begin(); it != want.end(); ++it) {
        // A name absent from `got` yields an invalid QVariant, which reads as 0.0 or as empty text
        // below.
        const QVariant g = got.value(it.key());
        // One double on either side is enough for the numeric comparison. The allowed gap grows
        // with the wanted value: at the default 1e-12 it is 1e-12 for a wanted 0.5 and 7e-11 for a
        // wanted 70. Other types are compared as text, so the integer types of the two sides need
        // not agree.
        const bool same = IsDouble(it.value()) || IsDouble(g)
            ? qAbs(g.toDouble() - it.value().toDouble()) <= tolerance * qMax(1.0, qAbs(it.value().toDouble()))
            : g.toString() == it.value().toString();
        if (!same)
            return QStringLiteral("%1: got %2, want %3").arg(it.key(), g.toString(), it.value().toString());
    }
    // An empty string means that the wanted fields agree; the callers test it with isEmpty() and
    // print it otherwise.
    return QString();
}

// A copy on the heap of exactly the data's size, so that AddressSanitizer
// sees any read past its end.
struct ExactBytes
{
    // A QByteArray keeps a terminating NUL behind its data, so a read one byte too far would land
    // in its own memory and go unnoticed. The vector is filled from a range of known length and
    // has no such byte.
    explicit ExactBytes(const QByteArray &b) : bytes(b.begin(), b.end()) {}
    std::vector<quint8> bytes;
    // Empty input is passed as a null pointer with size 0, which the "empty data" row of edges()
    // depends on.
    const quint8 *data() const { return bytes.empty() ? nullptr : bytes.data(); }
    quint32 size() const { return quint32(bytes.size()); }
};

// The parse helper shared by the tests. It returns ParseImage's result code, 0 for success.
int Parse(ExifInfo &info, const QByteArray &bytes, const QString &type)
{
    // The copy is freed when this function returns, so a record that still pointed into the file's
    // bytes would be caught by AddressSanitizer when its fields are read.
    const ExactBytes exact(bytes);
    return info.ParseImage(exact.data(), exact.size(), type);
}

// A file that can't be opened gives empty bytes and no error. Parsing those yields 1982, so a test
// that expects 0 fails at its parse.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- Hand-built EXIF blocks -------------------------------------------------

struct Entry
{
    // The order of these members matters: the entries are built by position, as in {tag, format,
    // count, values, rawField, field}.
    quint16 tag = 0;
    quint16 format = 0;
    // Counts elements of the format and not bytes: a latitude of three rationals has count 3 and
    // 24 bytes of values.
    quint32 count = 0;
    // Values in the block's byte order; more than 4 bytes go to the data
    // area behind the directories.
    QByteArray values;
    // When set, the value field as given, and `values` is left out.
    bool rawField = false;
    // Written as it stands, even if it contradicts the count or points outside the block. That is
    // how the damaged entries of edges_data() are made.
    quint32 field = 0;
};

// Builds EXIF blocks in one byte order. The entry makers encode their values at once, so an entry
// with numbers belongs in a block from a writer of the same order; ASCII and single-byte entries
// fit either.
class BlockWriter
{
public:
    explicit BlockWriter(ExifByteOrder order) : order_(order) {}

    // U16 and U32 are the two places where the byte order takes effect; the rest of the writer
    // builds its numbers through them.
    QByteArray U16(quint16 v) const
    {
        QByteArray b(2, 0);
        order_ == ExifByteOrder::Intel ? qToLittleEndian(v, b.data()) : qToBigEndian(v, b.data());
        return b;
    }
    QByteArray U32(quint32 v) const
    {
        QByteArray b(4, 0);
        order_ == ExifByteOrder::Intel ? qToLittleEndian(v, b.data()) : qToBigEndian(v, b.data());
        return b;
    }

    // The text is stored exactly as given and no NUL is added, so the caller decides on the
    // terminator: "Maker\0" with length 6 has one, while a plain "Maker" gives count 5 without
    // one.
    Entry Ascii(quint16 tag, const QByteArray &text) const { return {tag, kExifAscii, quint32(text.size()), text}; }
    // One or two shorts stay in the entry's value field. Three, such as {8, 8, 8} for the bits per
    // sample, take 6 bytes and go to the data area.
    Entry Shorts(quint16 tag, std::initializer_list<quint16> vs) const
    {
        Entry e{tag, kExifShort, quint32(vs.size()), {}};
        for (quint16 v : vs)
            e.values += U16(v);
        return e;
    }
    Entry Long(quint16 tag, quint32 v) const { return {tag, kExifLong, 1, U32(v)}; }
    // The pairs are numerator and denominator. Signed values are passed through a cast, as
    // quint32(-2), which keeps the two's complement bits 0xFFFFFFFE; `format` then tells the
    // reader how to take them.
    Entry Rationals(quint16 tag, std::initializer_list<std::pair<quint32, quint32>> vs,
                    quint16 format = kExifRational) const
    {
        // An empty list gives count 0 and no values, which the repeated-tag row uses as an entry
        // that must change nothing.
        Entry e{tag, format, quint32(vs.size()), {}};
        for (const auto &v : vs)
            e.values += U32(v.first) + U32(v.second);
        return e;
    }
    Entry Byte(quint16 tag, quint8 v) const { return {tag, kExifByte, 1, QByteArray(1, char(v))}; }
    // Makes an entry whose count and value field are not derived from real values, both for
    // directory pointers and for entries that a well-formed writer would not produce.
    static Entry Raw(quint16 tag, quint16 format, quint32 count, quint32 field)
    {
        return {tag, format, count, {}, true, field};
    }

    // "Exif\0\0", the TIFF header, IFD0 at 8, then the Exif and GPS
    // directories (each pointed at from IFD0 when it has entries), then the
    // values that do not fit into their entries.
    QByteArray Block(QVector<Entry> ifd0, const QVector<Entry> &exif = {}, const QVector<Entry> &gps = {}) const
    {
        // The pointer entries have to be in IFD0 before the sizes are taken, because they add to
        // its length and so move everything behind it. Their offsets are still 0 here and are
        // filled in below.
        if (!exif.isEmpty())
            ifd0 << Raw(0x8769, kExifLong, 1, 0);
        if (!gps.isEmpty())
            ifd0 << Raw(0x8825, kExifLong, 1, 0);
        // A directory takes 2 bytes for the count, 12 per entry and 4 for the offset of the next
        // one. An empty directory takes nothing, because it isn't written at all.
        const auto size = [](const QVector<Entry> &d) { return d.isEmpty() ? 0 : 2 + 12 * d.size() + 4; };
        // Offsets count from the TIFF header, 6 bytes into the block. For one IFD0 entry, one Exif
        // entry and two GPS entries, IFD0 grows to three entries and 42 bytes, so the Exif IFD is
        // at 8 + 42 = 50, the GPS IFD at 50 + 18 = 68 and the data area at 68 + 30 = 98.
        const quint32 exifAt = 8 + size(ifd0);
        const quint32 gpsAt = exifAt + size(exif);
        quint32 dataAt = gpsAt + size(gps);
        // The Exif pointer was appended first, so it is the last entry when there is no GPS
        // directory and the one before the last when there is.
        if (!exif.isEmpty())
            ifd0[ifd0.size() - (gps.isEmpty() ? 1 : 2)].field = exifAt;
        if (!gps.isEmpty())
            ifd0.last().field = gpsAt;

        // The header is 8 bytes long: the order mark, the number 42 in that order, and the offset
        // 8 of IFD0, which follows directly.
        QByteArray tiff = order_ == ExifByteOrder::Intel ? QByteArray("II") : QByteArray("MM");
        tiff += U16(42) + U32(8);
        QByteArray data;
        // Appends one directory to `tiff` and its long values to `data`. Both grow across the
        // three calls below, which have to come in the order in which the offsets were worked out.
        const auto directory = [&](const QVector<Entry> &d) {
            if (d.isEmpty())
                return;
            tiff += U16(quint16(d.size()));
            for (const Entry &e : d) {
                tiff += U16(e.tag) + U16(e.format) + U32(e.count);
                if (e.rawField) {
                    // A raw entry adds nothing to the data area, so it doesn't shift the offsets
                    // of the other entries.
                    tiff += U32(e.field);
                } else if (e.values.size() <= 4) {
                    // Short values sit at the start of the field with zeros behind them, in both
                    // byte orders: the Motorola short 8 becomes 00 08 00 00.
                    tiff += e.values + QByteArray(4 - e.values.size(), 0);
                } else {
                    // The offset has to be taken before the values are appended, as it is the
                    // present end of the data area. With the area at 98, a Make of 6 bytes lands
                    // at 98, an F-number of 8 bytes at 104 and the latitude at 112. No padding is
                    // added, so a text of odd length leaves the next values at an odd offset.
                    tiff += U32(dataAt + quint32(data.size()));
                    data += e.values;
                }
            }
            // A next-directory offset of 0 ends the chain of directories.
            tiff += U32(0);
        };
        directory(ifd0);
        directory(exif);
        directory(gps);
        // The length 6 has to be given, since the constructor without a length would stop at the
        // first NUL.
        return QByteArray("Exif\0\0", 6) + tiff + data;
    }

private:
    ExifByteOrder order_;
};

// Wraps a payload in a JPEG marker segment. The length field counts its own two bytes but not the
// marker: 14 payload bytes give 16, written as 00 10, high byte first in JPEG whatever the order
// of the EXIF block. A payload above 65533 bytes doesn't fit the field.
QByteArray Segment(quint8 marker, const QByteArray &payload)
{
    QByteArray s("\xFF");
    s += char(marker);
    s += char((payload.size() + 2) >> 8);
    s += char((payload.size() + 2) & 0xFF);
    return s + payload;
}

// A JPEG file around an EXIF block: SOI, APP0, APP1, a stand-in for the
// coded picture, EOI.
QByteArray Jpeg(const QByteArray &block, const QByteArray &beforeApp1 = {})
{
    // `beforeApp1` goes between APP0 and the EXIF segment, so a test can put a misleading segment
    // ahead of the real one. The file ends in FF D9, and rows that need a file without this pair
    // cut it from the end.
    return QByteArray("\xFF\xD8") + Segment(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) + beforeApp1
        + Segment(0xE1, block) + Segment(0xDB, QByteArray(65, 1)) + QByteArray("\xFF\xDA\0\x08picture") + "\xFF\xD9";
}

// A HEIC file: the file-type box with `brand`, a meta box whose item info
// names the "Exif" item type, and the item as libheif stores it (a 4-byte
// offset to the TIFF header, then the block).
QByteArray Heic(const QByteArray &block, const QByteArray &brand = "heic")
{
    // The literal is split before "ftyp" because a hex escape runs on over hex digits and would
    // swallow the f. The box size 0x18 is 24: 8 bytes of header, a brand of 4 and 12 more, so
    // `brand` has to be 4 bytes long.
    QByteArray ftyp = QByteArray("\0\0\0\x18" "ftyp", 8) + brand + QByteArray("\0\0\0\0mif1heic", 12);
    // The box size 0x15 is 21: the 16 bytes here, the item type and the NUL of an empty item name.
    // It puts the word "Exif" into the file ahead of the block, as in a real HEIC file.
    QByteArray infe = QByteArray("\0\0\0\x15infe\x02\0\0\0\0\x01\0\0", 16) + "Exif" + QByteArray(1, 0);
    // A box size of 0 means that the box runs to the end of the file, so bytes appended later
    // still belong to it. The offset 6 steps over "Exif" and its two NULs to the TIFF header.
    QByteArray mdat = QByteArray("\0\0\0\0mdat", 8) + QByteArray("\0\0\0\x06", 4) + block;
    return ftyp + infe + mdat;
}

} // namespace

// Qt Test runs the private slots by themselves. A slot with a partner ending in _data runs once
// for each row that the partner adds, and QFETCH reads that row's columns by name. The photos in
// the shared directory are made once, before the tests.
class TstExifInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures_;

    // The path of a fixture by file name. The directory and its files are removed when the test
    // object is destroyed.
    QString Fx(const QString &name) const { return fixtures_.filePath(name); }

private slots:
    // Qt Test calls this slot first, and a failure here keeps the others from running, so they can
    // take the fixtures for granted. The script's error text becomes the failure message.
    void initTestCase()
    {
        QVERIFY(fixtures_.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_exif_photos.sh"), {fixtures_.path()}, 120000, &error),
                 qPrintable(error));
    }

    // Every field against exiftool's reading: texts and numbers as
    // exiftool gives them with -n, rationals as its decimals, the flash
    // bits from its Flash value, GPS to 1e-6 and signed by its references.
    void photos_against_exiftool_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        // Both spellings of the JPEG type and, below, both of the HEIC type occur among the rows,
        // so each accepted type name is tried on a real photo.
        QTest::newRow("cjpeg, exiftool, Intel") << "cjpeg-ii.jpg" << "JPG";
        QTest::newRow("cjpeg, exiftool, Motorola") << "cjpeg-mm.jpg" << "JPEG";
        QTest::newRow("ImageMagick, exiftool") << "magick.jpg" << "JPG";
        QTest::newRow("ImageMagick, exiv2") << "exiv2.jpg" << "JPG";
        // The second file is passed as HEIF and the other four as HEIC.
        for (int n = 1; n <= 5; ++n)
            QTest::addRow("heif-enc %d, exiftool", n) << QStringLiteral("heif%1.heic").arg(n)
                                                      << (n == 2 ? "HEIF" : "HEIC");
    }
    void photos_against_exiftool()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        // exiftool's -j output is an array with one object for each file, hence first(). The
        // reading of heif1.heic is expected in heif1.json.
        const QJsonObject tags = QJsonDocument::fromJson(ReadFile(Fx(QFileInfo(name).completeBaseName() + ".json")))
                                     .array()
                                     .first()
                                     .toObject();
        // A missing or unreadable JSON file would give an empty object and expectations of zeros
        // and empty texts, so the test stops here with a clear cause.
        QVERIFY(tags.contains("IFD0:Make"));
        ExifInfo info;
        QCOMPARE(Parse(info, ReadFile(Fx(name)), type), 0);

        // The detour over QVariant matters: a text made of digits may stand in the JSON as a
        // number, and QJsonValue::toString() gives an empty string for a number.
        const auto text = [&](const char *key) { return tags.value(key).toVariant().toString().toLatin1(); };
        // Goes over QVariant as well, so a number that stands in the JSON as a string is still
        // converted. A missing tag gives 0.0, which is also the cleared value of these fields.
        const auto number = [&](const char *key) { return tags.value(key).toVariant().toDouble(); };
        const auto whole = [&](const char *key) { return tags.value(key).toInt(); };
        // Flash is a bit field, split below: bit 0 says that it fired, bits 1 and 2 hold the
        // returned light, bits 3 and 4 the mode. The value 25 is binary 11001 and gives fired 1,
        // returned light 0 and mode 3.
        const int flash = whole("ExifIFD:Flash");
        // With -n the lens range is one string of four numbers in the order shortest focal length,
        // longest focal length, then the F-numbers at these two ends.
        const QStringList lens = tags.value("ExifIFD:LensInfo").toString().split(' ', Qt::SkipEmptyParts);
        const auto lensValue = [&](int k) { return k < lens.size() ? lens[k].toDouble() : 0.0; };
        // exiftool gives the APEX shutter speed converted to seconds.
        const double shutter = tags.contains("ExifIFD:ShutterSpeedValue")
            ? -std::log2(tags.value("ExifIFD:ShutterSpeedValue").toVariant().toDouble())
            : 0.0;
        // The references are taken by their first letter. A missing one becomes '?', the letter of
        // a cleared record.
        const auto ref = [&](const char *key) {
            const QString r = tags.value(key).toString();
            return r.isEmpty() ? QChar('?') : r.at(0);
        };
        // Some tags have other names in exiftool: ModifyDate is the DateTime field and CreateDate
        // is DateTimeDigitized. Fields that are not listed keep their cleared values until the
        // rationals are laid over them below.
        Fields want = ClearedWith({
            {"IntelByteOrder", tags.value("File:ExifByteOrder").toString() == "II"},
            {"ImageDescription", text("IFD0:ImageDescription")},
            {"Make", text("IFD0:Make")},
            {"Model", text("IFD0:Model")},
            {"Orientation", quint16(whole("IFD0:Orientation"))},
            {"BitsPerSample", quint16(whole("IFD0:BitsPerSample"))},
            {"Software", text("IFD0:Software")},
            {"DateTime", text("IFD0:ModifyDate")},
            {"RightsText", text("IFD0:Copyright")},
            {"DateTimeOriginal", text("ExifIFD:DateTimeOriginal")},
            {"DateTimeDigitized", text("ExifIFD:CreateDate")},
            {"SubSecTimeOriginal", text("ExifIFD:SubSecTimeOriginal")},
            {"ExposureProgram", quint16(whole("ExifIFD:ExposureProgram"))},
            {"IsoSpeed", quint16(whole("ExifIFD:ISO"))},
            {"MeteringMode", quint16(whole("ExifIFD:MeteringMode"))},
            {"FocalLength35mm", quint16(whole("ExifIFD:FocalLengthIn35mmFormat"))},
            {"FlashFired", quint8(flash & 1)},
            {"FlashReturnedLight", quint16((flash >> 1) & 3)},
            {"FlashMode", quint16((flash >> 3) & 3)},
            {"ImageWidth", quint32(whole("ExifIFD:ExifImageWidth"))},
            {"ImageHeight", quint32(whole("ExifIFD:ExifImageHeight"))},
            {"FocalPlaneResolutionUnit", quint16(whole("ExifIFD:FocalPlaneResolutionUnit"))},
            {"LensMake", text("ExifIFD:LensMake")},
            {"LensModel", text("ExifIFD:LensModel")},
            {"GpsAltitudeRef", quint8(whole("GPS:GPSAltitudeRef"))},
            {"GpsLatRef", ref("GPS:GPSLatitudeRef")},
            {"GpsLonRef", ref("GPS:GPSLongitudeRef")},
        });
        // exiftool prints rationals to ten significant digits.
        const Fields rationals{
            {"ExposureTime", number("ExifIFD:ExposureTime")},
            {"FNumber", number("ExifIFD:FNumber")},
            {"ShutterSpeedValue", shutter},
            {"ExposureBiasValue", number("ExifIFD:ExposureCompensation")},
            {"SubjectDistance", number("ExifIFD:SubjectDistance")},
            {"FocalLength", number("ExifIFD:FocalLength")},
            {"FocalPlaneXResolution", number("ExifIFD:FocalPlaneXResolution")},
            {"FocalPlaneYResolution", number("ExifIFD:FocalPlaneYResolution")},
            {"LensFocalMin", lensValue(0)},
            {"LensFocalMax", lensValue(1)},
            {"LensFNumberMin", lensValue(2)},
            {"LensFNumberMax", lensValue(3)},
            {"GpsDop", number("GPS:GPSDOP")},
        };
        // After this loop `want` also holds the rational fields, so that one comparison covers
        // them together with the texts and whole numbers.
        for (auto it = rationals.begin(); it != rationals.end(); ++it)
            want[it.key()] = it.value();
        // GPS to 1e-6: the position as exiftool signs it, and the degrees,
        // minutes and seconds (exiv2's fractions check them one by one)
        // against exiftool's unsigned decimal degrees.
        const Fields gps{
            {"GpsLatitude", number("Composite:GPSLatitude")},
            {"GpsLongitude", number("Composite:GPSLongitude")},
            {"GpsAltitude", number("Composite:GPSAltitude")},
        };
        // These nine fields still have their cleared zeros in `want` and would fail for a photo
        // with a position. Taking them out is enough to skip them, since FirstDifference walks the
        // wanted fields.
        for (const char *key : {"GpsLatitude", "GpsLongitude", "GpsAltitude", "GpsLatDegrees", "GpsLatMinutes",
                                "GpsLatSeconds", "GpsLonDegrees", "GpsLonMinutes", "GpsLonSeconds"})
            want.remove(key);
        const Fields got = FieldsOf(info);
        // Ten significant digits leave a relative error below 1e-9, so the default tolerance would
        // be too strict for the printed decimals.
        QString diff = FirstDifference(got, want, 1e-9);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        diff = FirstDifference(got, gps, 1e-6);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Adds the parts up to decimal degrees: 40 + 26/60 + 46.32/3600 = 40.4462. The parts carry
        // no sign, so they are compared with the GPS group's value and not with the signed
        // Composite one.
        QVERIFY(qAbs(info.GpsLatDegrees + info.GpsLatMinutes / 60 + info.GpsLatSeconds / 3600 - number("GPS:GPSLatitude")) < 1e-6);
        QVERIFY(qAbs(info.GpsLonDegrees + info.GpsLonMinutes / 60 + info.GpsLonSeconds / 3600 - number("GPS:GPSLongitude")) < 1e-6);
        // If the position were missing in both the photo and the JSON, the comparisons above would
        // agree on 0; this rules that out.
        QVERIFY(info.GpsLatitude != 0 && info.GpsLongitude != 0);
    }

    // The rationals of the JPEG photos against exiv2's raw fractions: GPS
    // degrees, minutes and seconds, the lens range (tag A432), the signed
    // exposure bias and shutter speed.
    void jpegs_against_exiv2_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"cjpeg-ii", "cjpeg-mm", "magick", "exiv2"})
            QTest::newRow(name) << QString(name);
    }
    void jpegs_against_exiv2()
    {
        // The name has no extension: ".pv" gives exiv2's listing and ".jpg" the photo.
        QFETCH(QString, name);
        // "0x0002 GPSInfo  GPSLatitude  Rational  3  40/1 26/1 1158/25"
        static const QRegularExpression kRow(QStringLiteral("^0x([0-9a-f]{4}) (\\w+)\\s+\\w+\\s+(\\w+)\\s+(\\d+)  (.*)$"));
        // Keyed by group and hex tag, such as "GPSInfo:0002", because a tag number alone can mean
        // different things in different directories. The hex letters are lower case, as the
        // pattern demands.
        QMap<QString, QVector<double>> values;
        for (const QString &line : QString::fromUtf8(ReadFile(Fx(name + ".pv"))).split('\n')) {
            const QRegularExpressionMatch m = kRow.match(line);
            // The test for "Rational" also lets SRational through, exiv2's name for the signed
            // type, which the exposure bias and shutter speed may have.
            if (!m.hasMatch() || !m.captured(3).contains("Rational"))
                continue;
            QVector<double> v;
            for (const QString &fraction : m.captured(5).split(' ', Qt::SkipEmptyParts)) {
                const QStringList parts = fraction.split('/');
                // A denominator of 0 counts as 0.0, which is what the reader gives for one (see
                // the "denominator 0" row). Otherwise 1158/25 becomes 46.32.
                v << (parts[1].toDouble() == 0 ? 0.0 : parts[0].toDouble() / parts[1].toDouble());
            }
            values[m.captured(2) + ':' + m.captured(1)] = v;
        }
        // Makes sure that the listing was read and parsed. Without it, an empty map would turn the
        // expectations below into zeros.
        QVERIFY(values.contains("GPSInfo:0002"));
        // A tag that isn't listed, or an index past its values, gives 0.0, the value that the
        // field has when the photo lacks it.
        const auto at = [&](const char *key, int k) { return values.value(key).value(k, 0.0); };
        ExifInfo info;
        QCOMPARE(Parse(info, ReadFile(Fx(name + ".jpg")), "JPG"), 0);
        // A part of the record: the fields left out are not compared.
        const Fields want{
            {"GpsLatDegrees", at("GPSInfo:0002", 0)},
            {"GpsLatMinutes", at("GPSInfo:0002", 1)},
            {"GpsLatSeconds", at("GPSInfo:0002", 2)},
            {"GpsLonDegrees", at("GPSInfo:0004", 0)},
            {"GpsLonMinutes", at("GPSInfo:0004", 1)},
            {"GpsLonSeconds", at("GPSInfo:0004", 2)},
            {"LensFocalMin", at("Photo:a432", 0)},
            {"LensFocalMax", at("Photo:a432", 1)},
            {"LensFNumberMin", at("Photo:a432", 2)},
            {"LensFNumberMax", at("Photo:a432", 3)},
            {"ShutterSpeedValue", at("Photo:9201", 0)},
            {"ExposureBiasValue", at("Photo:9204", 0)},
            {"FocalPlaneXResolution", at("Photo:a20e", 0)},
        };
        // The tight default tolerance fits here, because both sides divide the same whole numbers
        // and no rounded decimals are involved.
        const QString diff = FirstDifference(FieldsOf(info), want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void byte_orders_give_one_record()
    {
        ExifInfo intel;
        ExifInfo motorola;
        QCOMPARE(Parse(intel, ReadFile(Fx("cjpeg-ii.jpg")), "JPG"), 0);
        QCOMPARE(Parse(motorola, ReadFile(Fx("cjpeg-mm.jpg")), "JPG"), 0);
        QVERIFY(intel.IntelByteOrder && !motorola.IntelByteOrder);
        Fields a = FieldsOf(intel);
        Fields b = FieldsOf(motorola);
        // The order mark is the one field that has to differ, so it is checked above and taken out
        // before the maps are compared.
        a.remove("IntelByteOrder");
        b.remove("IntelByteOrder");
        QCOMPARE(a, b);
        // Two empty records would be equal as well; a known text shows that the photos were really
        // read.
        QCOMPARE(a.value("Make").toByteArray(), QByteArray("Testmaker"));
    }

    // What the HEIC search must step over in heif-enc's files: the first
    // "Exif" is the item type in the infe box, the block comes later, and
    // the files need not hold an FF D9 pair (the photos' rows read them).
    void heic_files_as_libheif_writes_them()
    {
        int withoutEnd = 0;
        for (int n = 1; n <= 5; ++n) {
            const QByteArray file = ReadFile(Fx(QStringLiteral("heif%1.heic").arg(n)));
            const int first = file.indexOf("Exif");
            // Looks for the block with a TIFF header of either byte order behind it; '*' is the
            // number 42. indexOf gives -1 for the order that isn't there, so the larger result is
            // the one found. With neither found the check below fails.
            const int block = qMax(file.indexOf(QByteArray("Exif\0\0MM\0*", 10)), file.indexOf(QByteArray("Exif\0\0II*\0", 10)));
            QVERIFY2(first >= 0 && first < block, qPrintable(QString::number(n)));
            // Searches backwards from the first "Exif" for the box that contains it. A distance
            // below 32 bytes shows that the word is that box's item type and not part of the
            // block.
            const int infe = file.lastIndexOf("infe", first);
            QVERIFY(infe >= 0 && first - infe < 32);
            if (!file.contains("\xFF\xD9"))
                ++withoutEnd;
        }
        // At least four of the five files have no FF D9 pair, so a reader that needed one, as it
        // does for JPEG, would fail on HEIC files.
        QVERIFY(withoutEnd >= 4);
    }

    // Hand-built files: result and the whole record.
    void edges_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<Fields>("fields");

        // The entries below are shared by many rows. Those with numbers are in Intel order and go
        // into `ii` blocks; the Motorola rows make their own with `mm`.
        const BlockWriter ii(ExifByteOrder::Intel);
        const BlockWriter mm(ExifByteOrder::Motorola);
        const Entry make = ii.Ascii(0x010F, QByteArray("Maker\0", 6));
        const Entry fnumber = ii.Rationals(0x829D, {{28, 10}});
        // 40 degrees, 26 minutes and 4632/100 = 46.32 seconds, which is 40.4462 in decimal
        // degrees.
        const QVector<Entry> lat = {ii.Ascii(1, QByteArray("N\0", 2)), ii.Rationals(2, {{40, 1}, {26, 1}, {4632, 100}})};
        const QByteArray simple = ii.Block({make}, {fnumber}, lat);
        const Fields simpleFields{{"IntelByteOrder", true}, {"Make", "Maker"}, {"FNumber", 2.8},
                                  {"GpsLatRef", QChar('N')}, {"GpsLatDegrees", 40.0}, {"GpsLatMinutes", 26.0},
                                  {"GpsLatSeconds", 46.32}, {"GpsLatitude", 40.4462}};
        // `fields` lists what the parse should set, and ClearedWith fills in the rest. Rows that
        // fail therefore also state what was read before the failure. Motorola rows leave out
        // IntelByteOrder, as false is its cleared value.
        const auto row = [](const char *name, const QByteArray &file, int result, const Fields &fields = {},
                            const QString &type = "JPG") {
            QTest::newRow(name) << file << type << result << ClearedWith(fields);
        };

        row("plain block", Jpeg(simple), 0, simpleFields);
        // The tail holds an FF E1 pair, which must not be taken for another APP1 segment.
        row("bytes after the last FF D9", Jpeg(simple) + "tail\xFF\xE1 bytes", 0, simpleFields);
        {
            // An Exif IFD behind the last FF D9 lies beyond the data.
            const auto pointingAt = [&](quint32 exifAt) {
                return Jpeg(ii.Block({make, BlockWriter::Raw(0x8769, kExifLong, 1, exifAt)}));
            };
            // The file is built twice. The first one, with offset 0, serves for measuring: the
            // length doesn't depend on the offset's value, so the position found holds for the
            // second file too.
            const QByteArray file = pointingAt(0);
            // The distance from the TIFF header to the end of the file, as directory offsets count
            // from the header. The tail appended below starts exactly there.
            const quint32 tailAt = quint32(file.size() - file.indexOf(QByteArray("Exif\0\0", 6)) - 6);
            // A complete directory with one entry, ISO 400. If the reader followed the pointer,
            // IsoSpeed would be 400 and not the 0 that the row expects.
            const QByteArray tail = ii.U16(1) + ii.U16(0x8827) + ii.U16(kExifShort) + ii.U32(1) + ii.U16(400)
                + ii.U16(0) + ii.U32(0);
            row("Exif IFD behind the last FF D9", pointingAt(tailAt) + tail, 0,
                {{"IntelByteOrder", true}, {"Make", "Maker"}});
        }
        // A single FF at the end must not count as half of a pair, nor make the search read past
        // the data.
        row("no FF D9 pair", Jpeg(simple).chopped(2) + "\xFF", 1982);
        row("no FF D8 start", Jpeg(simple).mid(2), 1982);
        row("shorter than 4 bytes", "\xFF\xD8\xFF", 1982);
        row("XMP APP1 before the EXIF APP1", Jpeg(simple, Segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>")),
            1983);
        // An FF E1 pair inside the APP0 segment is taken for the APP1 segment.
        row("FF E1 inside an earlier segment", Jpeg(simple, Segment(0xE0, QByteArray("JFXX\xFF\xE1\0\x20NotExif", 15) + QByteArray(30, 'x'))),
            1983);
        // The payload of letters has no FF byte, so no marker pair can arise by chance.
        row("no APP1 segment", QByteArray("\xFF\xD8") + Segment(0xE0, QByteArray(14, 'j')) + "\xFF\xD9", 1983);
        {
            // The segment's length is in the two bytes behind its marker, high byte first. They
            // are found anew for each write, which works because the marker itself stays
            // unchanged.
            QByteArray shortSegment = Jpeg(simple);
            shortSegment[shortSegment.indexOf("\xFF\xE1") + 3] = 15;
            shortSegment[shortSegment.indexOf("\xFF\xE1") + 2] = 0;
            row("APP1 length below 16", shortSegment, 1985);
            QByteArray longSegment = Jpeg(simple);
            // A high byte of 0x7F makes the length at least 0x7F00 = 32512, far more than this
            // small file holds.
            longSegment[longSegment.indexOf("\xFF\xE1") + 2] = char(0x7F);
            row("APP1 length beyond the data", longSegment, 1985);
        }
        row("block without Exif NUL NUL", Jpeg(QByteArray("Exif\0X", 6) + simple.mid(6)), 1983);
        // In the block the order mark is at 6, the magic number at 8, the IFD0 offset at 10 and
        // the directory with its entry count at 14. The rows below patch these places.
        row("byte order XX", Jpeg(QByteArray(simple).replace(6, 2, "XX")), 1984);
        // In Intel order the low byte comes first, so changing one byte from '*' to '+' turns 42
        // into 43. The byte order is already stored when the magic number is checked, so it stays
        // in the record of a failed parse.
        row("magic 43", Jpeg(QByteArray(simple).replace(8, 1, "+")), 1985, {{"IntelByteOrder", true}});
        row("IFD0 beyond the data", Jpeg(QByteArray(simple).replace(10, 4, ii.U32(0x10000))), 1985,
            {{"IntelByteOrder", true}});
        // 0xFFFFFFFA + 6 is 0 in 32 bits: IFD0 would be read from "Exif".
        row("IFD0 offset wrapping in 32 bits", Jpeg(QByteArray(simple).replace(10, 4, ii.U32(0xFFFFFFFA))), 1985,
            {{"IntelByteOrder", true}});
        // 0x4000 entries of 12 bytes would need 196608 bytes. IFD0 is rejected as a whole, and the
        // Make in its first entry is not read.
        row("IFD0 count beyond the data", Jpeg(QByteArray(simple).replace(14, 2, ii.U16(0x4000))), 1985,
            {{"IntelByteOrder", true}});

        // The text has no terminating NUL here and still reads as "Maker": the last byte is
        // dropped when it is a NUL, not in general.
        row("Motorola order", Jpeg(mm.Block({mm.Ascii(0x010F, "Maker")}, {mm.Rationals(0x829D, {{28, 10}})},
                                            {mm.Ascii(1, QByteArray("N\0", 2)),
                                             mm.Rationals(2, {{40, 1}, {26, 1}, {4632, 100}})})),
            0, With(simpleFields, "IntelByteOrder", false), "JPEG");
        // Three bytes fit into the entry, so the field holds the text itself and must not be taken
        // for an offset.
        row("ASCII of count 3 in the value field", Jpeg(ii.Block({ii.Ascii(0x0110, QByteArray("ab\0", 3))})), 0,
            {{"IntelByteOrder", true}, {"Model", "ab"}});
        // Six bytes with four NULs at the end keep three of them, so the result is 5 bytes long.
        row("ASCII losing one NUL only", Jpeg(ii.Block({ii.Ascii(0x0131, QByteArray("sw\0\0\0\0", 6))})), 0,
            {{"IntelByteOrder", true}, {"Software", QByteArray("sw\0\0\0", 5)}});
        // The three bits-per-sample values take 6 bytes and are stored behind the directories; the
        // first of them goes into the record. The flash value 0x1F has its five low bits set and
        // gives 1, 3 and 3.
        row("shorts in the value field",
            Jpeg(mm.Block({mm.Shorts(0x0112, {8}), mm.Shorts(0x0102, {8, 8, 8})}, {mm.Shorts(0x9209, {0x1F})})), 0,
            {{"Orientation", 8}, {"BitsPerSample", 8}, {"FlashFired", 1}, {"FlashReturnedLight", 3},
             {"FlashMode", 3}});
        // The lens fields are filled as far as there are values. The rows for two and five
        // rationals continue this: missing ones stay at 0, and a fifth is ignored.
        row("lens range of one rational", Jpeg(ii.Block({}, {ii.Rationals(0xA432, {{24, 1}})})), 0,
            {{"IntelByteOrder", true}, {"LensFocalMin", 24.0}});
        row("lens range of two rationals", Jpeg(ii.Block({}, {ii.Rationals(0xA432, {{24, 1}, {70, 1}})})), 0,
            {{"IntelByteOrder", true}, {"LensFocalMin", 24.0}, {"LensFocalMax", 70.0}});
        row("lens range of five rationals",
            Jpeg(ii.Block({}, {ii.Rationals(0xA432, {{24, 1}, {70, 1}, {28, 10}, {4, 1}, {9, 1}})})), 0,
            {{"IntelByteOrder", true}, {"LensFocalMin", 24.0}, {"LensFocalMax", 70.0}, {"LensFNumberMin", 2.8},
             {"LensFNumberMax", 4.0}});
        // A later entry of a tag overwrites what an earlier one set, and only that.
        row("repeated tags: the last entry wins",
            Jpeg(ii.Block({make, ii.Ascii(0x010F, "Second"), ii.Shorts(0x010F, {1})},
                          {ii.Rationals(0xA432, {{10, 1}, {20, 1}, {3, 1}, {4, 1}}), ii.Rationals(0xA432, {{24, 1}, {70, 1}}),
                           ii.Rationals(0xA432, {})})),
            0,
            {{"IntelByteOrder", true}, {"Make", "Second"}, {"LensFocalMin", 24.0}, {"LensFocalMax", 70.0},
             {"LensFNumberMin", 3.0}, {"LensFNumberMax", 4.0}});
        // 70000 is above 65535 and needs a long. Either format is accepted for the two dimensions.
        row("dimensions as short and long", Jpeg(mm.Block({}, {mm.Shorts(0xA002, {640}), mm.Long(0xA003, 70000)})), 0,
            {{"ImageWidth", 640}, {"ImageHeight", 70000}});
        // An entry of the wrong format is passed over and the parse goes on, so the result is
        // still 0.
        row("wrong formats ignored",
            Jpeg(ii.Block({ii.Shorts(0x010F, {1}), ii.Ascii(0x0112, "x")},
                          {ii.Shorts(0x829D, {5}), ii.Rationals(0x8827, {{1, 1}}), ii.Rationals(0x829A, {{1, 2}}, kExifSignedRational)})),
            0, {{"IntelByteOrder", true}});
        // Signed rationals as cameras write them for these two.
        row("signed exposure bias and shutter speed",
            Jpeg(ii.Block({}, {ii.Rationals(0x9204, {{quint32(-2), 3}}, kExifSignedRational),
                               ii.Rationals(0x9201, {{quint32(-3), 2}}, kExifSignedRational)})),
            0, {{"IntelByteOrder", true}, {"ExposureBiasValue", -2.0 / 3}, {"ShutterSpeedValue", -1.5}});
        // The exposure bias is accepted in the signed and in the unsigned format.
        row("unsigned exposure bias", Jpeg(ii.Block({}, {ii.Rationals(0x9204, {{1, 3}})})), 0,
            {{"IntelByteOrder", true}, {"ExposureBiasValue", 1.0 / 3}});
        // The fields stay at 0 instead of becoming infinite, and the parse still succeeds.
        row("denominator 0", Jpeg(ii.Block({}, {ii.Rationals(0x829D, {{28, 0}})}, {ii.Rationals(6, {{12, 0}})})), 0,
            {{"IntelByteOrder", true}});
        // The four bytes would fit into the field, so it is the format alone that keeps these
        // entries out.
        row("unknown format", Jpeg(ii.Block({{0x010F, 11, 4, "abcd"}, {0x0110, 0, 4, "abcd"}})), 0,
            {{"IntelByteOrder", true}});
        // count 0x80000000 times 2 is 0 in 32 bits: the values would be read
        // from the value field.
        row("count times size wrapping in 32 bits",
            Jpeg(ii.Block({}, {BlockWriter::Raw(0x8827, kExifShort, 0x80000000u, 400),
                               BlockWriter::Raw(0x829D, kExifRational, 0x20000000u, 8)})),
            0, {{"IntelByteOrder", true}});
        // 0xFFFFFFFC + 6 is 2 in 32 bits: the text would be read from "if".
        row("value offset wrapping in 32 bits", Jpeg(ii.Block({BlockWriter::Raw(0x010F, kExifAscii, 8, 0xFFFFFFFC)})), 0,
            {{"IntelByteOrder", true}});
        // The offset 0x8000 is far behind the end of the block. The entry is dropped, but the
        // directory is still read to its end with result 0.
        row("values beyond the data", Jpeg(ii.Block({BlockWriter::Raw(0x010F, kExifAscii, 8, 0x8000)})), 0,
            {{"IntelByteOrder", true}});

        const Entry south = ii.Ascii(1, QByteArray("S\0", 2));
        const Entry latitude = ii.Rationals(2, {{40, 1}, {26, 1}, {4632, 100}});
        const Fields southFields{{"IntelByteOrder", true}, {"GpsLatRef", QChar('S')}, {"GpsLatDegrees", 40.0},
                                 {"GpsLatMinutes", 26.0}, {"GpsLatSeconds", 46.32}, {"GpsLatitude", -40.4462}};
        // The sign comes from the reference, which may stand before or after the value. The two
        // rows have to give the same record, so the reader can't settle the sign while it is still
        // missing one of them.
        row("GPS 'S' before the latitude", Jpeg(ii.Block({}, {}, {south, latitude})), 0, southFields);
        row("GPS 'S' after the latitude", Jpeg(ii.Block({}, {}, {latitude, south})), 0, southFields);
        // 3 degrees and 42 minutes make 3.7, negative for 'W'. The altitude 25/2 = 12.5 turns
        // negative through reference byte 1, and the dilution of precision is accepted as a signed
        // rational.
        row("GPS 'W' and 'E', altitude below sea level before and after",
            Jpeg(mm.Block({}, {},
                          {mm.Ascii(3, QByteArray("W\0", 2)), mm.Rationals(4, {{3, 1}, {42, 1}, {0, 1}}), mm.Byte(5, 1),
                           mm.Rationals(6, {{25, 2}}), mm.Rationals(11, {{3, 2}}, kExifSignedRational)})),
            0,
            {{"GpsLonRef", QChar('W')}, {"GpsLonDegrees", 3.0}, {"GpsLonMinutes", 42.0}, {"GpsLongitude", -3.7},
             {"GpsAltitudeRef", 1}, {"GpsAltitude", -12.5}, {"GpsDop", 1.5}});
        // The reverse order of altitude and reference gives the same -12.5. The longitude
        // reference stands alone here: its letter is stored and the longitude stays 0.
        row("GPS altitude before its reference",
            Jpeg(ii.Block({}, {}, {ii.Rationals(6, {{25, 2}}), ii.Byte(5, 1), ii.Ascii(3, QByteArray("E\0", 2))})), 0,
            {{"IntelByteOrder", true}, {"GpsAltitudeRef", 1}, {"GpsAltitude", -12.5}, {"GpsLonRef", QChar('E')}});
        // A reference whose first byte is NUL leaves the letter at '?'.
        row("GPS reference byte 0", Jpeg(ii.Block({}, {}, {ii.Ascii(1, QByteArray("\0\0", 2))})), 0,
            {{"IntelByteOrder", true}});
        // A position needs all three rationals. With two of them nothing is taken over, not even
        // the degrees.
        row("GPS latitude of two rationals", Jpeg(ii.Block({}, {}, {ii.Rationals(2, {{40, 1}, {26, 1}})})), 0,
            {{"IntelByteOrder", true}});
        // With offset 0xFFFFFFF0 the end of the 24 bytes passes 2^32, so the check has to hold
        // without wrapping in 32 bits.
        row("GPS rationals beyond the data", Jpeg(ii.Block({}, {}, {BlockWriter::Raw(2, kExifRational, 3, 0xFFFFFFF0)})), 0,
            {{"IntelByteOrder", true}});

        // IFD0 with Make, an Exif IFD pointer as given, and a GPS IFD.
        const auto withExifAt = [&](quint32 exifAt) {
            // The Exif list is left empty so that Block() adds no pointer of its own; the one in
            // IFD0 is the given offset. The GPS pointer is still added and filled in.
            return Jpeg(ii.Block({make, BlockWriter::Raw(0x8769, kExifLong, 1, exifAt)}, {}, lat));
        };
        // A directory that starts beyond the data is skipped without failing the parse, so Make
        // and the GPS fields are there and the F-number is missing.
        const Fields makeAndGps = With(simpleFields, "FNumber", 0.0);
        row("Exif IFD beyond the data", withExifAt(0x100000), 0, makeAndGps);
        row("Exif IFD offset wrapping in 32 bits", withExifAt(0xFFFFFFFA), 0, makeAndGps);
        row("GPS IFD beyond the data", Jpeg(ii.Block({make, BlockWriter::Raw(0x8825, kExifLong, 1, 0x100000)}, {fnumber})),
            0, {{"IntelByteOrder", true}, {"Make", "Maker"}, {"FNumber", 2.8}});
        {
            // The count of the Exif IFD, then of the GPS IFD, raised beyond the data.
            QByteArray exifCount = simple;
            // The place of the Exif IFD inside the block: 6 bytes of "Exif" and NULs, 8 of TIFF
            // header, then IFD0 with its count, three entries and next offset, which gives 56. The
            // three entries are Make and the two pointers, so a change to `simple` has to be
            // followed here.
            const int exifAt = 6 + 8 + 2 + 3 * 12 + 4;
            exifCount.replace(exifAt, 2, ii.U16(0x1000));
            // In contrast to a directory that starts beyond the data, one that starts inside and
            // claims too many entries ends the parse with 1985. What was read before stays: Make
            // is there, while the GPS IFD is no longer reached.
            row("Exif IFD count beyond the data", Jpeg(exifCount), 1985, {{"IntelByteOrder", true}, {"Make", "Maker"}});
            QByteArray gpsCount = simple;
            // The GPS IFD follows the Exif IFD, which has one entry: 56 + 2 + 12 + 4 = 74. By then
            // the Exif IFD has been read, so the F-number is in the record.
            gpsCount.replace(exifAt + 2 + 12 + 4, 2, ii.U16(0x1000));
            row("GPS IFD count beyond the data", Jpeg(gpsCount), 1985,
                {{"IntelByteOrder", true}, {"Make", "Maker"}, {"FNumber", 2.8}});
        }

        row("HEIC", Heic(simple), 0, simpleFields, "HEIC");
        row("HEIF type", Heic(simple), 0, simpleFields, "HEIF");
        // Without an end marker the reader can't tell where the block ends; the bytes behind it
        // must do no harm.
        row("HEIC without an FF D9 pair but with bytes after the block", Heic(simple) + "trailing", 0, simpleFields, "HEIC");
        // The main brand decides. This file is rejected although "heic" still stands among the
        // compatible brands behind it.
        row("HEIF brand mif1", Heic(simple, "mif1"), 1982, {}, "HEIC");
        // In a HEIC file the search demands a byte order mark behind "Exif" and its NULs, so XX
        // means that no block was found, 1983. In a JPEG the same damage gives 1984.
        row("HEIC without a block", Heic(QByteArray("Exif\0\0XX", 8)), 1983, {}, "HEIC");
        // Ends one byte before the brand is complete.
        row("HEIC of 11 bytes", Heic(simple).left(11), 1982, {}, "HEIC");
        // Cuts the file 12 bytes into the block, which leaves 6 of the 8 header bytes. The block
        // is found but is too short, hence 1985 and not 1983.
        row("HEIC block of 12 bytes", Heic(simple).left(Heic(simple).indexOf(QByteArray("Exif\0\0II", 8)) + 12), 1985,
            {}, "HEIC");
        // The type is compared with its case and chooses the search: other names are rejected with
        // 1982 even if the data is a good JPEG, and the data must also match the named type.
        row("type TIFF", Jpeg(simple), 1982, {}, "TIFF");
        row("type TIF", Jpeg(simple), 1982, {}, "TIF");
        row("type in lower case", Jpeg(simple), 1982, {}, "jpg");
        row("JPEG file passed as HEIC", Jpeg(simple), 1982, {}, "HEIC");
        row("empty data", QByteArray(), 1982);
    }
    void edges()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, type);
        QFETCH(int, result);
        QFETCH(Fields, fields);
        ExifInfo info;
        // What an earlier parse left must not show through.
        QCOMPARE(Parse(info, Jpeg(BlockWriter(ExifByteOrder::Motorola).Block({BlockWriter(ExifByteOrder::Motorola).Ascii(0x0110, "Old model")})), "JPG"), 0);
        // Uses the same object as the parse above. Model is expected to be empty in most rows, so
        // "Old model" would show up as a difference, also when this parse fails.
        QCOMPARE(Parse(info, file, type), result);
        const QString diff = FirstDifference(FieldsOf(info), fields);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // A directory of many entries that all point at one large text: each
    // field is decoded from one entry, so the parse ends.
    void many_entries_over_one_large_text()
    {
        const BlockWriter ii(ExifByteOrder::Intel);
        // Copying the 1 MiB text for each of the 60000 entries would move about 63 GB. The count
        // stays below 65535, the most that a directory's 16-bit count can hold.
        const quint32 textBytes = 1 << 20;
        const int entries = 60000;
        QByteArray tiff = QByteArray("II*\0", 4) + ii.U32(8) + ii.U16(quint16(entries));
        // The text follows the header, the count, the entries and the next offset: 8 + 2 + 720000
        // + 4 = 720014.
        const quint32 textAt = 8 + 2 + 12 * entries + 4;
        for (int k = 0; k < entries; ++k)
            tiff += ii.U16(0x010F) + ii.U16(kExifAscii) + ii.U32(textBytes) + ii.U32(textAt);
        tiff += ii.U32(0) + QByteArray(int(textBytes), 'm');
        const ExactBytes block(QByteArray("Exif\0\0", 6) + tiff);
        ExifInfo info;
        // Goes straight to the block parser, because this block is far larger than the 65533 bytes
        // that a JPEG segment can carry.
        QCOMPARE(info.ParseExifBlock(block.data(), block.size()), kExifOk);
        // The text has no NUL at its end, so its full length has to arrive.
        QCOMPARE(info.Make.size(), int(textBytes));
    }

    void entries_data()
    {
        QTest::addColumn<bool>("intel");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("values");

        // Tag 0x0100, then format, count, value field; 4 more block bytes
        // "WXYZ" behind the entry (base 0: offset 12 reaches them).
        QTest::newRow("two shorts in the field, Intel") << true << QByteArray("\0\1\3\0\2\0\0\0\x05\0\x06\0", 12) << true << "5 6";
        QTest::newRow("two shorts in the field, Motorola") << false << QByteArray("\1\0\0\3\0\0\0\2\0\x05\0\x06", 12) << true << "5 6";
        QTest::newRow("four bytes") << true << QByteArray("\0\1\1\0\4\0\0\0abcd", 12) << true << "abcd";
        // Five bytes don't fit into the field, so it holds the offset 12. The text there is WXYZ
        // and a NUL, which is dropped.
        QTest::newRow("ASCII behind the entry") << true << QByteArray("\0\1\2\0\5\0\0\0\x0C\0\0\0", 12) << true << "WXYZ";
        QTest::newRow("long in the field, Motorola") << false << QByteArray("\1\0\0\4\0\0\0\1\0\0\0\x0C", 12) << true << "12";
        // The count's low byte is raised from 1 to 2, so the values take 8 bytes and the field
        // 0x0C turns from a value into an offset. Only 5 bytes lie behind it, so the entry is
        // invalid.
        QTest::newRow("two longs behind the entry, Motorola") << false << QByteArray("\1\0\0\4\0\0\0\1\0\0\0\x0C", 12).replace(7, 1, "\2").left(12) << false << "";
        QTest::newRow("rational ending beyond the block") << true << QByteArray("\0\1\5\0\1\0\0\0\x0C\0\0\0", 12) << false << "";
        // The count of 64 bytes is more than the whole block has. The entry is still valid, since
        // values that are not decoded are not looked for either.
        QTest::newRow("undefined: accepted, not decoded") << true << QByteArray("\0\1\7\0\x40\0\0\0\0\0\0\0", 12) << true << "";
        QTest::newRow("signed long: accepted, not decoded") << true << QByteArray("\0\1\x09\0\x40\0\0\0\0\0\0\0", 12) << true << "";
        QTest::newRow("format 6") << true << QByteArray("\0\1\6\0\1\0\0\0\0\0\0\0", 12) << false << "";
        QTest::newRow("format 11") << true << QByteArray("\0\1\x0B\0\1\0\0\0\0\0\0\0", 12) << false << "";
        // Ten bytes and no tail: the entry itself ends outside the block.
        QTest::newRow("entry cut short") << true << QByteArray("\0\1\3\0\1\0\0\0\x05\0", 10) << false << "";
    }
    void entries()
    {
        QFETCH(bool, intel);
        QFETCH(QByteArray, entry);
        QFETCH(bool, valid);
        QFETCH(QString, values);
        const ExifByteOrder order = intel ? ExifByteOrder::Intel : ExifByteOrder::Motorola;
        // The tail is left off for a shortened entry, as its bytes would otherwise complete the
        // entry. It ends in a NUL, the fifth byte of the ASCII row.
        const QByteArray tail = entry.size() == 12 ? QByteArray("WXYZ\0", 5) : QByteArray();
        const ExactBytes block(entry + tail);
        const ExifIfdEntry e = ReadIfdEntry(order, block.data(), 0, 0, block.size());
        QCOMPARE(e.IsValid(), valid);
        if (!valid) {
            // An invalid entry is marked through its tag, so a caller that looks at the tag alone
            // can't mistake it for a real one.
            QCOMPARE(e.tag, kExifInvalidTag);
            return;
        }
        QCOMPARE(e.tag, quint16(0x0100));
        // An entry's values are in the member that suits its format, and the others are empty.
        // Joining them gives one text to compare without asking for the format.
        QStringList got;
        for (quint16 v : e.shorts)
            got << QString::number(v);
        for (quint32 v : e.longs)
            got << QString::number(v);
        QString text = QString::fromLatin1(e.bytes + e.text);
        if (!text.isEmpty())
            got << text;
        QCOMPARE(got.join(' '), values);
        // Reading an entry without its values has to report the same count as the full read.
        QCOMPARE(PeekIfdEntry(order, block.data(), 0, 0, block.size()).count, e.count);
    }

    void rational_raw()
    {
        // The first four bytes, the numerator, end up in the low half of the result and the
        // denominator in the high half. Each half is converted by itself: in Intel order they are
        // 0x00000201 and 0x80000003, in Motorola order 0x01020000 and 0x03000080. Converting all 8
        // bytes as one number would swap the halves in Motorola order.
        const quint8 intel[8] = {0x01, 0x02, 0x00, 0x00, 0x03, 0x00, 0x00, 0x80};
        QCOMPARE(ReadRationalRaw(intel, ExifByteOrder::Intel), quint64(0x8000000300000201ull));
        QCOMPARE(ReadRationalRaw(intel, ExifByteOrder::Motorola), quint64(0x0300008001020000ull));
    }

    void clear()
    {
        ExifInfo info;
        QCOMPARE(Parse(info, ReadFile(Fx("cjpeg-mm.jpg")), "JPG"), 0);
        // The record must hold something first, or clearing it would prove nothing.
        QVERIFY(info.GpsLatRef == 'N' && !info.Make.isEmpty());
        info.Clear();
        QCOMPARE(FieldsOf(info), ClearedFields());
        // ClearedFields() is itself made by Clear(), so the comparison above can't find a wrong
        // default. These checks against constants can.
        QCOMPARE(ClearedFields().value("GpsLatRef").toChar(), QChar('?'));
        QCOMPARE(ClearedFields().value("GpsLonRef").toChar(), QChar('?'));
        QCOMPARE(ClearedFields().value("Make").toByteArray(), QByteArray());
        QCOMPARE(ClearedFields().value("GpsAltitude").toDouble(), 0.0);
    }

    // Every prefix of every photo, and each with a byte changed at every
    // position of its EXIF block, as JPEG and as HEIC: a defined result and
    // no read outside the data.
    void cut_and_damaged_photos()
    {
        const QStringList names = QDir(fixtures_.path()).entryList({"*.jpg", "*.heic"}, QDir::Files, QDir::Name);
        // Four JPEG and five HEIC files. A photo that the script didn't make would otherwise just
        // be tested less without a sign of it.
        QCOMPARE(names.size(), 9);
        // Success and the four failure codes that also appear in edges_data(); another number
        // would be an undefined result.
        const QList<int> results{0, 1982, 1983, 1984, 1985};
        ExifInfo info;
        for (const QString &name : names) {
            const QByteArray file = ReadFile(Fx(name));
            // Runs from the empty file up to and including the whole one. Parse() copies the
            // prefix into memory of its exact length, so a read behind the cut is caught.
            for (int n = 0; n <= file.size(); ++n) {
                // Both searches are run on both kinds of photo, so data that doesn't suit the type
                // is covered too.
                for (const char *type : {"JPG", "HEIC"})
                    QVERIFY(results.contains(Parse(info, file.left(n), type)));
            }
            const int block = file.indexOf(QByteArray("Exif\0\0", 6));
            // Goes over at most 900 bytes from the place found, which bounds the work, as the
            // whole file is copied and parsed for each change.
            for (int at = block; at < qMin(file.size(), block + 900); ++at) {
                // In the high byte of an offset or count, FF gives a number near 2^32 that can
                // wrap when something is added, and 7F a huge one that doesn't. 00 makes numbers
                // smaller and removes marks and letters.
                for (const char value : {'\0', '\xFF', '\x7F'}) {
                    QByteArray damaged = file;
                    damaged[at] = value;
                    QVERIFY(results.contains(Parse(info, damaged, name.endsWith("jpg") ? "JPG" : "HEIC")));
                }
            }
        }
    }
};

// The tests need no window system, so the main function sets up an application object without a
// GUI.
QTEST_GUILESS_MAIN(TstExifInfo)
#include "tst_exif_info.moc"
