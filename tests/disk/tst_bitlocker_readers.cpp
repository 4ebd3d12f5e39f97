// BitLocker volumes of tests/fixtures/make_bitlocker_volumes.sh against the
// outside readers: the header and metadata we read equal what bdeinfo
// (libbde), cryptsetup bitlkDump and dislocker-metadata print; every sector
// the dispatcher decrypts equals dislocker-file's decrypted volume and the
// plain volume the generator encrypted (bdemount as a third reader where
// FUSE works); a scan of each unlocked volume lists and saves what a scan
// of the plain volume does and what fls lists; damaged metadata copies, a wrong recovery-password checksum
// and the key file of another volume give a sentence, as the outside
// readers refuse them too, and the image stays as it was.
#include "BitLockerImage.h"
#include "FixtureRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace {

// The script gets only the output folder as its argument, so this password and the recovery
// password below must equal the ones it protects the volumes with. Change one side alone and the
// rows that unlock with it fail.
const char kPassword[] = "Fixture-Passw0rd";
// Each group of six digits divides by 11, the checksum rule of BitLocker recovery passwords:
// 077077 is 11 times 7007 and 088088 is 11 times 8008.
const char kRecovery[] = "111111-222222-333333-444444-555555-666666-077077-088088";

// A GUID stored little-endian in its first three fields, as text.
QString GuidText(const QByteArray &b)
{
    // The code below reads p[0] to p[15], so any other length, such as an identifier that was
    // never filled in, gives an empty text instead of a read past the end.
    if (b.size() != 16)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    // Bytes 33 22 11 00 at the start become 0x00112233 and print as "00112233". p[3] is made
    // unsigned before its shift because a value of 0x80 or more would otherwise reach the sign bit
    // of int. The last eight bytes keep their stored order.
    const QUuid id(uint(p[0] | p[1] << 8 | p[2] << 16 | uint(p[3]) << 24), ushort(p[4] | p[5] << 8),
                   ushort(p[6] | p[7] << 8), p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    // QUuid prints lower-case digits, so a tool that prints capitals has to be lowered before
    // comparing.
    return id.toString(QUuid::WithoutBraces);
}

// "Key: value" lines of a tool's report, in order, the key trimmed.
QList<QPair<QString, QString>> Fields(const QString &text)
{
    QList<QPair<QString, QString>> out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Only the first colon splits, so a value may hold colons itself. "Sector size:  512
        // [bytes]" becomes the pair "Sector size" and "512 [bytes]". Lines without a colon (-1) or
        // starting with one (0) are dropped.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            out.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return out;
}

// Collects every value of one key in the order of the report, since the tools repeat keys such as
// GUID for each key slot. The key must match exactly. An absent key gives an empty list, on which
// value(0) yields an empty string, so a missing line shows up as a mismatch and not as an index
// out of range.
QStringList Values(const QList<QPair<QString, QString>> &fields, const QString &key)
{
    QStringList out;
    for (const auto &f : fields)
        if (f.first == key)
            out << f.second;
    return out;
}

// How each outside tool words one encryption method. bitlkBits is the whole key length bitlkDump
// prints: the XTS and diffuser methods use twice the bits of their AES name, so XTS-AES-128 has
// 256 here.
struct MethodNames
{
    const char *bdeinfo;
    const char *bitlkMode;
    int bitlkBits;
    const char *dislocker;
};

// Maps the method number from the volume's metadata to the three wordings. An unknown number gives
// "?" names and 0 bits, which makes the comparisons with the tools fail instead of passing
// unnoticed. The pointers are to string literals and stay valid after the return.
MethodNames NamesOf(quint16 method)
{
    switch (method) {
    case 0x8000: return {"AES-CBC 128-bit with Diffuser", "cbc-elephant", 256, "AES-128-DIFFUSER"};
    case 0x8001: return {"AES-CBC 256-bit with Diffuser", "cbc-elephant", 512, "AES-256-DIFFUSER"};
    case 0x8002: return {"AES-CBC 128-bit", "cbc-eboiv", 128, "AES-128-NODIFFUSER"};
    case 0x8003: return {"AES-CBC 256-bit", "cbc-eboiv", 256, "AES-256-NODIFFUSER"};
    case 0x8004: return {"AES-XTS 128-bit", "xts-plain64", 256, "AES-XTS-128"};
    case 0x8005: return {"AES-XTS 256-bit", "xts-plain64", 512, "AES-XTS-256"};
    default: return {"?", "?", 0, "?"};
    }
}

// The protector kind in bdeinfo's words. BitlkProtection below takes the same codes, so a new kind
// has to be added to both.
QString BdeType(quint16 protection)
{
    switch (protection) {
    case 0x0000: return QStringLiteral("Clear key");
    case 0x0200: return QStringLiteral("Startup key");
    case 0x0800: return QStringLiteral("Recovery password");
    case 0x2000: return QStringLiteral("Password");
    default: return QStringLiteral("?");
    }
}

// The protector kind in bitlkDump's words. An unlisted code becomes "?", which shows as a
// difference in the list of protections.
QString BitlkProtection(quint16 protection)
{
    switch (protection) {
    case 0x0000: return QStringLiteral("VMK protected with clear key");
    case 0x0200: return QStringLiteral("VMK protected with startup key");
    case 0x0800: return QStringLiteral("VMK protected with recovery passphrase");
    case 0x2000: return QStringLiteral("VMK protected with passphrase");
    default: return QStringLiteral("?");
    }
}

// Every file saved under `folder`: its path there and its SHA-256.
QMap<QString, QByteArray> SavedFiles(const QString &folder)
{
    // Keyed by the path relative to the folder, so the maps of two different folders can be
    // compared directly. A file that cannot be opened is left out, and the missing entry then
    // makes the caller's comparison fail.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.insert(QDir(folder).relativeFilePath(path),
                       QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

// Needs both the program and the device node. A mount can still be refused when both are there,
// for instance for lack of rights, so Bdemount checks the exit code as well.
bool HaveFuse()
{
    return !QStandardPaths::findExecutable(QStringLiteral("bdemount")).isEmpty() && QFile::exists("/dev/fuse");
}

} // namespace

// Qt Test runs initTestCase first and then each test slot once for every row of the slot with the
// same name plus "_data". The rows share the images in m_dir, so a test must leave them unchanged.
// Those that unlock or scan an image compare its SHA-256 before and after for that reason.
class TstBitLockerReaders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // dislocker-file's decrypted volume of `image`; empty with its message
    // in *why when it refuses.
    QString Dislocker(const QString &image, const QStringList &secret, const QString &name, QString *why)
    {
        const QString out = Path(name);
        // An output left by an earlier row would make the existence check below succeed for a run
        // that wrote nothing.
        QFile::remove(out);
        int code = -1;
        QString errors;
        const QString said = RunProgram(QStringLiteral("dislocker-file"),
                                        QStringList{QStringLiteral("-V"), image} + secret + QStringList{QStringLiteral("--"), out},
                                        &code, &errors);
        // Both conditions count: a zero exit code without an output file is treated as a refusal
        // too. The message joins both output streams because the reason may be in either.
        if (code != 0 || !QFile::exists(out)) {
            *why = (said + errors).trimmed();
            return {};
        }
        return out;
    }

    // The selected image as bdemount decrypts it, mounted at *mount until
    // it is unmounted there: the file that shows it; empty without FUSE.
    QString Bdemount(const QString &image, const QStringList &secret, QString *mount)
    {
        if (!HaveFuse())
            return {};
        const QString at = Path(QStringLiteral("mnt"));
        QDir().mkpath(at);
        int code = -1;
        RunProgram(QStringLiteral("bdemount"), secret + QStringList{image, at}, &code);
        // *mount is set only after a successful mount. The caller unmounts when it is not empty,
        // so a failed attempt leaves nothing to undo.
        if (code != 0)
            return {};
        *mount = at;
        // bdemount shows the decrypted volume as a file of this name inside the mount point.
        return at + QStringLiteral("/bde1");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A skip or a failure in initTestCase keeps the test slots from running, so a machine that
        // lacks one of these tools reports a skip and not a row of failures. bdemount is not in
        // the list because the tests can do without it.
        for (const char *tool : {"bdeinfo", "cryptsetup", "dislocker-file", "dislocker-metadata"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is needed as an oracle (libbde-utils, cryptsetup-bin, dislocker)")
                                     .arg(QString::fromLatin1(tool))));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_bitlocker_volumes.sh"), {m_dir.path()}, 300000, &error)) {
            // The script's message decides the result: one that contains "missing" skips the
            // tests, and any other error is a real failure. Rewording that message in the script
            // changes which of the two happens.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    // Every volume's header and metadata as the three outside readers print them.
    void metadataEqualsReaders_data()
    {
        // Column names and types must match the QFETCH lines of metadataEqualsReaders, and each
        // row streams its values in this column order.
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("sector");
        QTest::addColumn<QString>("bdeRefusal"); // libbde's message where it refuses the volume
        QTest::newRow("XTS-AES-128") << "xts128.img" << 0x8004 << 512 << QString();
        QTest::newRow("AES-CBC-128") << "cbc128.img" << 0x8002 << 512 << QString();
        QTest::newRow("clear key") << "clear.img" << 0x8004 << 512 << QString();
        QTest::newRow("AES-CBC-128 with diffuser, startup key") << "d128.img" << 0x8000 << 512 << QString();
        QTest::newRow("AES-CBC-256 with diffuser, clear key") << "d256.img" << 0x8001 << 512 << QString();
        QTest::newRow("AES-CBC-256") << "c256.img" << 0x8003 << 512 << QString();
        // libbde 20190102 takes the tweak key of XTS-AES-256 as too small
        // for its context (dislocker and the sectors below read it).
        QTest::newRow("XTS-AES-256, startup key") << "x256.img" << 0x8005 << 512
                                                  << "invalid tweak key value too small";
        QTest::newRow("4096-byte sectors, XTS-AES-128") << "k4096x.img" << 0x8004 << 4096 << QString();
        QTest::newRow("4096-byte sectors, diffuser") << "k4096d.img" << 0x8000 << 4096 << QString();
        QTest::newRow("partially encrypted") << "part.img" << 0x8004 << 512 << QString();
        QTest::newRow("removable drive header") << "togo.img" << 0x8004 << 512 << QString();
    }

    // Reads the metadata without unlocking the volume and compares it field by field with each
    // tool. Lists are compared in order, so the protectors must come out in the order in which the
    // tools print them.
    void metadataEqualsReaders()
    {
        QFETCH(QString, image);
        QFETCH(int, method);
        QFETCH(int, sector);
        QFETCH(QString, bdeRefusal);
        const QString path = Path(image);
        // QVERIFY and QCOMPARE return from the function when they fail. Holding the selection in a
        // local object resets the global drive and frees it on those paths too.
        SelectedImage selected(path);
        const platform::RawDevice device = platform::RawDevice::Open(path);
        BitLockerInfo info;
        QString why;
        QVERIFY2(ReadBitLockerInfo(*selected.drive, device, info, &why), qPrintable(why));
        // Copies are counted from 0, and an undamaged image must be read from the first one.
        QCOMPARE(info.MetadataCopy, 0);
        QCOMPARE(info.Layout.VolumeKind, image == QLatin1String("togo.img") ? 3u : 2u);
        QCOMPARE(int(info.Layout.Method), method);
        QCOMPARE(int(info.Layout.BytesPerSector), sector);
        const MethodNames names = NamesOf(info.Layout.Method);

        // cryptsetup bitlkDump: identifier, sector size, the encrypted size
        // (its "Volume size"), cipher, key slots and the areas.
        const auto bitlk = Fields(RunProgram(QStringLiteral("cryptsetup"), {QStringLiteral("bitlkDump"), path}));
        QVERIFY2(!bitlk.isEmpty(), "bitlkDump printed nothing");
        // The volume's identifier is the first GUID in the dump. Those of the key slots follow and
        // are compared further down.
        QCOMPARE(Values(bitlk, QStringLiteral("GUID")).value(0), GuidText(info.VolumeId));
        QCOMPARE(Values(bitlk, QStringLiteral("Sector size")).value(0), QStringLiteral("%1 [bytes]").arg(sector));
        QCOMPARE(Values(bitlk, QStringLiteral("Volume size")).value(0),
                 QStringLiteral("%1 [bytes]").arg(info.Layout.EncryptedSize));
        QCOMPARE(Values(bitlk, QStringLiteral("Cipher mode")).value(0), QString::fromLatin1(names.bitlkMode));
        QCOMPARE(Values(bitlk, QStringLiteral("Cipher key")).value(0), QStringLiteral("%1 bits").arg(names.bitlkBits));
        QCOMPARE(Values(bitlk, QStringLiteral("Description")).value(0), info.Description.trimmed());
        QStringList ours, theirs = Values(bitlk, QStringLiteral("Protection"));
        for (const BitLockerProtector &p : info.Protectors)
            ours << BitlkProtection(p.Protection);
        QCOMPARE(theirs, ours);
        // One key, GUID, stands for the volume and for each key slot, so only the position tells
        // them apart. With two protectors the list is volume, first, second; dropping the first
        // entry leaves the two to compare with ourGuids.
        QStringList guids = Values(bitlk, QStringLiteral("GUID"));
        guids.removeFirst(); // the volume's
        QStringList ourGuids;
        for (const BitLockerProtector &p : info.Protectors)
            ourGuids << GuidText(p.Identifier);
        QCOMPARE(guids, ourGuids);
        const QStringList offsets = Values(bitlk, QStringLiteral("Offset"));
        const QStringList sizes = Values(bitlk, QStringLiteral("Size"));
        // The four offsets are the three metadata copies followed by the relocated header. The
        // size is checked first because at() below needs the indexes 0 to 3 to exist.
        QCOMPARE(offsets.size(), 4);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(offsets.at(i), QStringLiteral("%1 [bytes]").arg(info.Layout.MetadataOffsets[size_t(i)]));
        QCOMPARE(offsets.at(3), QStringLiteral("%1 [bytes]").arg(info.Layout.RelocatedOffset));
        QCOMPARE(sizes.value(3), QStringLiteral("%1 [bytes]").arg(info.Layout.RelocatedSize));

        // dislocker-metadata: method, encrypted size, the relocated header
        // and its sector count, the offsets, the protectors' identifiers.
        QString errors;
        const QString said = RunProgram(QStringLiteral("dislocker-metadata"), {QStringLiteral("-V"), path}, nullptr, &errors);
        // Everything up to the [INFO] mark is cut from each line first, since Fields splits at the
        // first colon and one in the log prefix would be taken for the end of the key.
        // MultilineOption lets ^ match at every line start. The replacement works on a copy
        // because the full report is still needed for the failure message below.
        const auto dis = Fields(QString(said).replace(QRegularExpression(QStringLiteral("^.*\\[INFO\\]"),
                                                                          QRegularExpression::MultilineOption),
                                                       QString()));
        QVERIFY2(!Values(dis, QStringLiteral("Encryption Type")).isEmpty(), qPrintable(said + errors));
        // The number is padded to four hexadecimal digits: method 0x8004 is expected as
        // "AES-XTS-128 (0x8004)".
        QCOMPARE(Values(dis, QStringLiteral("Encryption Type")).value(0),
                 QStringLiteral("%1 (0x%2)").arg(QLatin1String(names.dislocker)).arg(method, 4, 16, QLatin1Char('0')));
        // Only the start is compared, so whatever the tool prints after the byte count does not
        // matter.
        QVERIFY(Values(dis, QStringLiteral("Encrypted volume size"))
                    .value(0)
                    .startsWith(QStringLiteral("%1 bytes").arg(info.Layout.EncryptedSize)));
        QCOMPARE(Values(dis, QStringLiteral("Boot sectors backup address")).value(0),
                 QStringLiteral("0x%1").arg(info.Layout.RelocatedOffset, 0, 16));
        // The tool counts in the volume's own sectors, so the byte size is divided by the row's
        // sector size: 8192 bytes would be 16 sectors of 512 but 2 sectors of 4096.
        QVERIFY(Values(dis, QStringLiteral("Number of boot sectors backuped"))
                    .value(0)
                    .startsWith(QStringLiteral("%1 sectors").arg(info.Layout.RelocatedSize / quint64(sector))));
        // Index 1 takes the second line with this key in the report, not the first.
        QCOMPARE(Values(dis, QStringLiteral("Third metadata header offset")).value(1),
                 QStringLiteral("0x%1").arg(info.Layout.MetadataOffsets[2], 0, 16));
        // The identifiers lose their quotes and capitals here to match the text GuidText makes.
        QStringList disGuids = Values(dis, QStringLiteral("Recovery Key GUID"));
        for (QString &g : disGuids)
            g = g.remove(QLatin1Char('\'')).toLower();
        disGuids.removeDuplicates(); // it names the clear key once more when it takes it
        QCOMPARE(disGuids, ourGuids);

        // bdeinfo: method, identifier, description, protectors.
        int code = -1;
        const QString bde = RunProgram(QStringLiteral("bdeinfo"), {QStringLiteral("-p"), kPassword, path}, &code, &errors);
        // For such a row the refusal itself is the expected result: bdeinfo must print this
        // message. A libbde that accepts the volume fails the row here, and the expected text in
        // the data must then be emptied so that the comparisons below run.
        if (!bdeRefusal.isEmpty()) {
            QVERIFY2(errors.contains(bdeRefusal), qPrintable(errors));
            qInfo("bdeinfo refuses this volume (checked against bitlkDump and dislocker): %s",
                  qPrintable(errors.section(QLatin1Char('\n'), 0, 0)));
            return;
        }
        QVERIFY2(code == 0, qPrintable(errors));
        const auto bf = Fields(bde);
        QCOMPARE(Values(bf, QStringLiteral("Encryption method")).value(0), QString::fromLatin1(names.bdeinfo));
        QCOMPARE(Values(bf, QStringLiteral("Volume identifier")).value(0), GuidText(info.VolumeId));
        QCOMPARE(Values(bf, QStringLiteral("Description")).value(0), info.Description.trimmed());
        QStringList bdeTypes, ourTypes;
        bdeTypes = Values(bf, QStringLiteral("Type"));
        for (const BitLockerProtector &p : info.Protectors)
            ourTypes << BdeType(p.Protection);
        QCOMPARE(bdeTypes, ourTypes);
        QCOMPARE(Values(bf, QStringLiteral("Identifier")), ourGuids);
    }

    // Every protector kind and layout: the dispatcher's sectors equal
    // dislocker-file's and the plain volume's.
    void sectorsEqualDislocker_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("secret"); // a key file: its name in the fixture
        QTest::addColumn<QStringList>("dislocker");
        QTest::addColumn<bool>("bdemount"); // also against bdemount
        // The enum values travel as int because the column is declared as int; the test casts them
        // back to BitLockerSecret.
        const int password = int(BitLockerSecret::Password);
        const int recovery = int(BitLockerSecret::RecoveryPassword);
        const int keyFile = int(BitLockerSecret::StartupKeyFile);
        // Flag and value form a single argument for dislocker, as in "-u" directly followed by the
        // password. The clear key needs no value.
        const QStringList u{QStringLiteral("-u") + kPassword}, p{QStringLiteral("-p") + kRecovery},
            c{QStringLiteral("-c")};
        QTest::newRow("XTS-AES-128, password") << "xts128.img" << "ntfs.plain" << password << kPassword << u << false;
        QTest::newRow("XTS-AES-128, recovery password")
            << "xts128.img" << "ntfs.plain" << recovery << kRecovery << p << false;
        QTest::newRow("AES-CBC-128, password") << "cbc128.img" << "ntfs.plain" << password << kPassword << u << false;
        QTest::newRow("clear key") << "clear.img" << "ntfs.plain" << int(BitLockerSecret::None) << "" << c << false;
        // A key-file row names its file twice: bare in the secret column, where the test adds the
        // folder, and as a full path in dislocker's arguments, which are passed on as they are.
        QTest::newRow("AES-CBC-128 with diffuser, startup key")
            << "d128.img" << "ntfs16.plain" << keyFile << "d128.img.BEK"
            << QStringList{QStringLiteral("-f"), Path(QStringLiteral("d128.img.BEK"))} << true;
        QTest::newRow("AES-CBC-256 with diffuser, clear key")
            << "d256.img" << "ntfs16.plain" << int(BitLockerSecret::None) << "" << c << false;
        QTest::newRow("AES-CBC-256, recovery password")
            << "c256.img" << "ntfs16.plain" << recovery << kRecovery << p << false;
        QTest::newRow("XTS-AES-256, startup key")
            << "x256.img" << "ntfs16.plain" << keyFile << "x256.img.BEK"
            << QStringList{QStringLiteral("-f"), Path(QStringLiteral("x256.img.BEK"))} << false;
        QTest::newRow("4096-byte sectors, XTS-AES-128")
            << "k4096x.img" << "ntfs4k.plain" << password << kPassword << u << true;
        QTest::newRow("4096-byte sectors, diffuser")
            << "k4096d.img" << "ntfs4k.plain" << recovery << kRecovery << p << true;
        QTest::newRow("partially encrypted") << "part.img" << "ntfs16.plain" << password << kPassword << u << true;
        QTest::newRow("removable drive header")
            << "togo.img" << "ntfs16.plain" << recovery << kRecovery << p << false;
    }

    // Unlocks the image and compares the dispatcher's output with the plain volume twice: first a
    // few small reads at awkward places, then the whole volume in 64 KiB requests together with
    // the other readers' output.
    void sectorsEqualDislocker()
    {
        QFETCH(QString, image);
        QFETCH(QString, plain);
        QFETCH(int, kind);
        QFETCH(QString, secret);
        QFETCH(QStringList, dislocker);
        QFETCH(bool, bdemount);
        const QString path = Path(image);
        const qint64 size = QFileInfo(path).size();
        const QByteArray before = Sha256Sum(path);
        SelectedImage selected(path);
        QString why;
        // Only a startup key is a file in the fixture folder; passwords are passed as typed, and
        // the clear key row has an empty text.
        const QString given = kind == int(BitLockerSecret::StartupKeyFile) ? Path(secret) : secret;
        QVERIFY2(Unlock(selected, BitLockerSecret(kind), given, &why), qPrintable(why));
        QCOMPARE(selected.drive->Volume()->GetFsName(), QStringLiteral("NTFS"));

        // Single 512-byte sectors inside the volume's larger sectors, and
        // one across the relocated header's end.
        QFile plainFile(Path(plain));
        QVERIFY(plainFile.open(QIODevice::ReadOnly));
        // Each read takes two 512-byte sectors. Sector 9 starts at byte 4608, which is 512 bytes
        // into the second 4096-byte sector. The read at 15 covers bytes 7680 to 8703 and so
        // crosses 8192. The last one starts 1536 bytes before the end of the image and stops 512
        // bytes short of it.
        for (const qint64 lba : {qint64(1), qint64(9), qint64(15), qint64(17), size / 512 - 3}) {
            QByteArray ours(1024, '\0');
            QVERIFY(ReadWriteSectors(1, 0x80, lba, ours.data(), 1024, nullptr, 0));
            plainFile.seek(lba * 512);
            QCOMPARE(ours.toHex(), plainFile.read(1024).toHex());
        }

        // dislocker-file writes the volume decrypted; it ends where the
        // encryption ends.
        const QString decrypted = Dislocker(path, dislocker, QStringLiteral("dislocker.out"), &why);
        QVERIFY2(!decrypted.isEmpty(), qPrintable(why));
        // Set only once the file is known to exist, and it also runs when a later check returns
        // early. Guards run in reverse order, so bdemount is unmounted before this file is removed
        // and the drive is released last.
        const auto removeDecrypted = qScopeGuard([&] { QFile::remove(decrypted); });
        const qint64 theirSize = QFileInfo(decrypted).size();
        const BitLockerKeys *keys = BitLockerKeysOf(
            *reinterpret_cast<const BitLockerVolumeContext *>(selected.drive->Volume()->BitLockerContext));
        QVERIFY(keys);
        // An EncryptedSize of 0 counts as no limit. If it is smaller than the image, dislocker's
        // output must end exactly there; otherwise it must be as long as the image.
        if (keys->EncryptedSize && qint64(keys->EncryptedSize) < size) {
            QCOMPARE(theirSize, qint64(keys->EncryptedSize));
            qInfo("dislocker-file stops at the encrypted size (%lld of %lld bytes); the rest is checked against the "
                  "plain volume and bdemount",
                  theirSize, size);
        } else {
            QCOMPARE(theirSize, size);
        }

        // Every byte the dispatcher reads, in one pass, equals the plain
        // volume's, dislocker-file's and bdemount's.
        QList<QPair<QString, qint64>> readers{{Path(plain), size}, {decrypted, theirSize}};
        QString mount;
        // Set before the mount is tried, with mount captured by reference. If bdemount succeeds
        // and a later check fails, the volume is still unmounted, and an empty mount means there
        // is nothing to do.
        const auto unmount = qScopeGuard([&] {
            if (!mount.isEmpty())
                RunProgram(QStringLiteral("umount"), {mount});
        });
        if (bdemount) {
            // Startup key, recovery password and password each have their own option. The clear
            // key has no case here and would be passed as an empty password, so rows without a
            // secret keep the bdemount column false.
            const QStringList bdeSecret = kind == int(BitLockerSecret::StartupKeyFile)
                                              ? QStringList{QStringLiteral("-s"), given}
                                              : QStringList{kind == recovery() ? QStringLiteral("-r") : QStringLiteral("-p"),
                                                            given};
            const QString bde = Bdemount(path, bdeSecret, &mount);
            if (bde.isEmpty()) {
                qInfo("bdemount cannot mount here; checked against the plain volume");
            } else {
                // bdemount shows the NTFS volume's size (its backup boot sector left out).
                const qint64 bdeSize = QFileInfo(bde).size();
                // The file may be shorter than the image by up to 4095 bytes but never longer. It
                // is then compared over its own length.
                QVERIFY(bdeSize > size - 4096 && bdeSize <= size);
                readers.append({bde, bdeSize});
            }
        }
        bool allRead = false;
        const QString differs = DispatcherDiffers(size, readers, &allRead);
        // The difference is checked before allRead because its text names the file and the byte,
        // while allRead only says that some request failed.
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        QVERIFY(allRead);
        QCOMPARE(Sha256Sum(path), before);
    }

    // A scan of the unlocked volume (scan_image over the BitLocker image)
    // lists and saves what a scan of the plain volume lists and saves, and
    // what fls lists on dislocker-file's decrypted volume.
    void scanEqualsClearScan_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QStringList>("secret");    // scan_image's options
        QTest::addColumn<QStringList>("dislocker"); // empty: fls reads the plain volume
        const QStringList u{QStringLiteral("-u") + kPassword}, p{QStringLiteral("-p") + kRecovery};
        const QStringList password{QStringLiteral("--bitlocker-password"), kPassword};
        const QStringList recovery{QStringLiteral("--recovery-password"), kRecovery};
        QTest::newRow("diffuser, startup key")
            << "d128.img" << "ntfs16.plain"
            << QStringList{QStringLiteral("--startup-key"), Path(QStringLiteral("d128.img.BEK"))}
            << QStringList{QStringLiteral("-f"), Path(QStringLiteral("d128.img.BEK"))};
        QTest::newRow("AES-CBC-256, recovery password") << "c256.img" << "ntfs16.plain" << recovery << p;
        // The two 4096-byte volumes are unlocked here with the other protector than in
        // sectorsEqualDislocker_data: the password for the diffuser volume and the recovery
        // password for the XTS one. Between them the tests cover both secrets on each.
        QTest::newRow("4096-byte sectors, diffuser") << "k4096d.img" << "ntfs4k.plain" << password << u;
        QTest::newRow("4096-byte sectors, XTS") << "k4096x.img" << "ntfs4k.plain" << recovery << p;
        // dislocker-file's volume ends where the encryption ends.
        QTest::newRow("partially encrypted") << "part.img" << "ntfs16.plain" << password << QStringList();
    }

    // Scans the plain and the encrypted volume with the same tool and options, so the two listings
    // can be compared line by line. fls then checks the names independently, since a mistake
    // shared by both scans would not show between them.
    void scanEqualsClearScan()
    {
        QFETCH(QString, image);
        QFETCH(QString, plain);
        QFETCH(QStringList, secret);
        QFETCH(QStringList, dislocker);
        // The environment variable holds the path of the scan_image program; without it the test
        // is skipped.
        const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (tool.isEmpty())
            QSKIP("scan_image is built with SX_BENCH only");
        const QString path = Path(image);
        const QByteArray before = Sha256Sum(path);
        // Empties the save folder first, because files from an earlier row would otherwise count
        // as saved by this one. Only output lines that start with 0 or 1 and a tab are kept as
        // entries. A failed run returns one line with the exit code and the error text, so the
        // reason appears in the comparison.
        const auto scan = [&](const QString &volume, const QStringList &options, const QString &saveTo) {
            QDir(saveTo).removeRecursively();
            int code = -1;
            QString errors;
            const QStringList lines = RunProgram(tool,
                                                 QStringList{QStringLiteral("--fs"), QStringLiteral("ntfs"),
                                                             QStringLiteral("--mode"), QStringLiteral("quick")}
                                                     + options + QStringList{QStringLiteral("--save"), saveTo, volume},
                                                 &code, &errors)
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                          .filter(QRegularExpression(QStringLiteral("^[01]\t")));
            return code == 0 ? lines : QStringList{QStringLiteral("exit %1: %2").arg(code).arg(errors)};
        };
        const QStringList clear = scan(Path(plain), {}, Path(QStringLiteral("saved-clear")));
        const QStringList ours = scan(path, secret, Path(QStringLiteral("saved-unlocked")));
        // A failed scan returns a single line, so asking for two also catches the case where both
        // scans fail with the same message and would compare equal.
        QVERIFY(clear.size() >= 2);
        QCOMPARE(ours, clear);
        const auto saved = SavedFiles(Path(QStringLiteral("saved-clear")));
        // Every listed entry must have been saved as one file. Without this check two equally
        // incomplete folders would pass the next comparison.
        QCOMPARE(saved.size(), clear.size());
        QCOMPARE(SavedFiles(Path(QStringLiteral("saved-unlocked"))), saved);
        QString why;
        const QString decrypted = dislocker.isEmpty() ? Path(plain)
                                                      : Dislocker(path, dislocker, QStringLiteral("scan.out"), &why);
        QVERIFY2(!decrypted.isEmpty(), qPrintable(why));
        QStringList fls;
        for (const QString &line : RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), decrypted})
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // The name follows the first tab, so "r/r 64-128-2:", a tab and "folder/a.txt" gives
            // "folder/a.txt". Paths that start with $, such as $MFT, are left out of the
            // comparison.
            const QString name = line.section(QLatin1Char('\t'), 1);
            if (!name.startsWith(QLatin1Char('$')))
                fls << name;
        }
        QStringList names;
        // The fourth tab-separated field of a scan line holds the name to compare with fls.
        for (const QString &line : ours)
            names << line.section(QLatin1Char('\t'), 3, 3);
        // Both lists are sorted because the two tools need not list in the same order.
        fls.sort();
        names.sort();
        QCOMPARE(names, fls);
        // For a row without dislocker arguments, decrypted is the plain volume of the fixture
        // itself, which must not be deleted.
        if (!dislocker.isEmpty())
            QFile::remove(decrypted);
        QCOMPARE(Sha256Sum(path), before);
    }

    // Damage and wrong secrets: what dislocker does, with a sentence, and
    // the image unchanged.
    void badInput_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("damagedCopies"); // flipped bytes in the first N metadata copies
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QStringList>("dislocker");
        QTest::addColumn<int>("copyUsed"); // -1: refused
        QTest::addColumn<QString>("sentence"); // part of the refusal's sentence
        const int password = int(BitLockerSecret::Password);
        const QStringList u{QStringLiteral("-u") + kPassword};
        // In the rows that can still be unlocked, copyUsed equals damagedCopies: with copy 0
        // damaged, copy 1 is the first intact one.
        QTest::newRow("first metadata copy damaged") << "c256.img" << 1 << password << kPassword << u << 1 << "";
        QTest::newRow("first two copies damaged") << "c256.img" << 2 << password << kPassword << u << 2 << "";
        QTest::newRow("all three copies damaged") << "c256.img" << 3 << password << kPassword << u << -1 << "three copies";
        // Only the last group differs from kRecovery: 088089 leaves a remainder of 1 when divided
        // by 11.
        const QString badSum = QStringLiteral("111111-222222-333333-444444-555555-666666-077077-088089");
        QTest::newRow("recovery password of a wrong checksum")
            << "c256.img" << 0 << int(BitLockerSecret::RecoveryPassword) << badSum
            << QStringList{QStringLiteral("-p") + badSum} << -1 << "mistyped";
        QTest::newRow("startup key of another volume")
            << "x256.img" << 0 << int(BitLockerSecret::StartupKeyFile) << "d128.img.BEK"
            << QStringList{QStringLiteral("-f"), Path(QStringLiteral("d128.img.BEK"))} << -1 << "another volume";
    }

    // Runs dislocker and our own unlock on the same bad input and expects both to accept or both
    // to refuse it. When both accept it, their decrypted contents must agree as well.
    void badInput()
    {
        QFETCH(QString, image);
        QFETCH(int, damagedCopies);
        QFETCH(int, kind);
        QFETCH(QString, secret);
        QFETCH(QStringList, dislocker);
        QFETCH(int, copyUsed);
        QFETCH(QString, sentence);
        QString path = Path(image);
        // The damage goes into a copy named damaged.img, since later rows use the fixture image
        // again. Rows with a wrong secret need no damage and work on the fixture image directly.
        if (damagedCopies) {
            QFile source(path);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QByteArray bytes = source.readAll();
            const QStringList lines = QString::fromLatin1(
                [&] { QFile k(path + QStringLiteral(".keys")); k.open(QIODevice::ReadOnly); return k.readAll(); }())
                                          .split(QLatin1Char('\n'));
            // "METADATA=" is nine characters long, so mid(9) leaves the list:
            // "METADATA=100,200,300" gives the three offsets 100, 200 and 300. If the line is
            // absent, splitting the empty text gives one element and the size check fails.
            const QStringList offsets = lines.filter(QStringLiteral("METADATA=")).value(0).mid(9).split(QLatin1Char(','));
            QCOMPARE(offsets.size(), 3);
            // A byte inside the password protector's wrapped key: the copy
            // still parses, only its checksum tells.
            for (int i = 0; i < damagedCopies; ++i) {
                // The position is counted from the start of each copy: with an offset of 1000,
                // byte 1212 changes. XOR with a value other than zero always alters the byte,
                // whatever it held.
                const int at = offsets.at(i).toInt() + 112 + 100;
                bytes[at] = char(bytes[at] ^ 0x5A);
            }
            path = Path(QStringLiteral("damaged.img"));
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file object is closed at the end of this block, which writes out its buffer
            // before sha256sum and dislocker open the image.
            out.write(bytes);
        }
        const QByteArray before = Sha256Sum(path);
        QString why;
        const QString decrypted = Dislocker(path, dislocker, QStringLiteral("bad.out"), &why);
        // dislocker must refuse exactly the rows in which we are expected to refuse.
        QCOMPARE(decrypted.isEmpty(), copyUsed < 0);
        if (copyUsed < 0)
            qInfo("dislocker refuses too: %s", qPrintable(why.section(QLatin1Char('\n'), -1)));
        {
            // The selection lives in its own block, so the drive is released before the image's
            // final checksum is taken.
            SelectedImage selected(path);
            const platform::RawDevice device = platform::RawDevice::Open(path);
            BitLockerInfo info;
            const bool read = ReadBitLockerInfo(*selected.drive, device, info, &why);
            // Reading the metadata needs one intact copy and no secret, so it also succeeds in the
            // rows with a wrong password or key file.
            QCOMPARE(read, damagedCopies < 3);
            // Copies are damaged from the first on, so the number damaged is also the index of the
            // first intact one: 2 damaged copies give copy 2, and 3 leave none, which is -1.
            QCOMPARE(info.MetadataCopy, damagedCopies < 3 ? damagedCopies : -1);
            const QString given = kind == int(BitLockerSecret::StartupKeyFile) ? Path(secret) : secret;
            const bool unlocked = Unlock(selected, BitLockerSecret(kind), given, &why);
            QCOMPARE(unlocked, copyUsed >= 0);
            if (unlocked) {
                bool allRead = false;
                // Only as many bytes are hashed as dislocker wrote, because its output may end
                // before the image does.
                QCOMPARE(HashThroughDispatcher(QFileInfo(decrypted).size(), &allRead), Sha256Sum(decrypted));
            } else {
                // A refusal must give its reason as a full sentence: the text expected for the row
                // has to occur in it, and it has to end with a full stop.
                QVERIFY2(why.contains(sentence) && why.endsWith(QLatin1Char('.')), qPrintable(why));
                // After a refused unlock these 152 bytes of the volume record must all be zero, so
                // no part of a failed attempt is left in it.
                const QByteArray context(reinterpret_cast<const char *>(selected.drive->Volume()->BitLockerContext), 152);
                QCOMPARE(context, QByteArray(152, '\0'));
                qInfo("%s", qPrintable(why));
            }
        }
        if (!decrypted.isEmpty())
            QFile::remove(decrypted);
        QCOMPARE(Sha256Sum(path), before);
    }

private:
    // Lets sectorsEqualDislocker compare its int column with this kind; the local variable of the
    // same name in the _data slot is not visible there.
    static int recovery() { return int(BitLockerSecret::RecoveryPassword); }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstBitLockerReaders)
#include "tst_bitlocker_readers.moc"
