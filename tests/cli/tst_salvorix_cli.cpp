// salvorix-cli run as a user runs it, on volumes mtools and e2fsprogs wrote:
// its listing against fls, its saved files against icat and sha256sum, its
// refusals, Ctrl-C and the progress report.
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace {

// An unset variable gives an empty path; initTestCase() checks that it names an executable before
// another test starts it.
QString Cli()
{
    return qEnvironmentVariable("SX_SALVORIX_CLI");
}

// The code starts at -1, a value no test expects, so a result that was not filled in cannot pass
// for a success.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Standard output and standard error are kept apart, so JSON lines can be parsed without the
// progress and messages between them. Tests that must write to the program's input or send it a
// signal start their own QProcess instead.
Run RunCli(const QStringList &args)
{
    Run r;
    r.out = RunProgram(Cli(), args, &r.code, &r.err);
    return r;
}

// A read-only loop device of `image`; empty, with losetup's words, when
// none could be attached.
QString AttachReadOnly(const QString &image, QString *err)
{
    // The caller owns the device that comes back and has to detach it with losetup -d, best before
    // its first check, since a failing check returns from the test at once.
    int code = -1;
    // "-f" takes the first free loop device and "--show" prints its name with a line end, which
    // trimmed() removes. "-r" keeps the fixture image from being written through the device.
    const QString device = RunProgram(QStringLiteral("losetup"), {QStringLiteral("-r"), QStringLiteral("-f"),
                                                                  QStringLiteral("--show"), image},
                                      &code, err)
                               .trimmed();
    return code == 0 ? device : QString();
}

// Parses output that holds one JSON object on each line; empty lines are skipped.
QList<QJsonObject> JsonLines(const QString &text)
{
    QList<QJsonObject> out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8());
        if (!d.isObject())
            qWarning("not a JSON object: %s", qPrintable(line));
        // A line that is no object still adds an empty one after the warning, so the list has as
        // many entries as the text has lines and the tests' counts and field checks fail on it.
        out << d.object();
    }
    return out;
}

// One entry as fls -r -p -l lists it and as the program does: a deleted
// FAT entry's name has lost its first character (fls shows '_'), so that
// one is left out of the comparison; folders have no size.
QString Comparable(bool folder, bool deleted, qint64 size, const QString &path)
{
    // Without a slash lastIndexOf() gives -1: the name is then the whole path and the folder part
    // is empty.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    // A deleted file "Docs/_OTE.TXT" of 120 bytes becomes "1 f 120 Docs/OTE.TXT". Folder part and
    // name go in through one arg() call, so a "%5" inside a path is not taken for a place to fill.
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(deleted ? 1 : 0)
        .arg(folder ? QLatin1Char('d') : QLatin1Char('f'))
        .arg(folder ? 0 : size)
        .arg(path.left(slash + 1), deleted ? name.mid(1) : name);
}

// The inode stays text because fls writes NTFS addresses with type and id, such as "35-128-1". It
// is handed to icat in that form.
struct FlsEntry
{
    QString path;
    QString inode;
    bool folder = false;
    bool deleted = false;
    qint64 size = 0;
};

// The tree of the volume at 512-byte sector `offset` of `image`.
QList<FlsEntry> FlsTree(const QString &image, qint64 offset = 0)
{
    // Reads the tree with the Sleuth Kit: "-r" goes into subfolders, "-p" prints full paths and
    // "-l" adds the tab-separated times and size. Lines that do not have that shape are left out.
    QList<FlsEntry> out;
    const QString text = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), QStringLiteral("-l"),
                                                            QStringLiteral("-o"), QString::number(offset), image});
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Columns are type and inode, path, four times, size, user and group. A line with fewer
        // than 8 of them is no entry, and a leading "v" or "V" marks the virtual entries fls adds
        // itself, which are no files of the volume.
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 8 || line.startsWith(QLatin1Char('v')) || line.startsWith(QLatin1Char('V')))
            continue;
        FlsEntry e;
        e.path = f[1];
        // The inode is the last word of the first column: "r/r * 17:" gives "17:" and then "17".
        e.inode = f[0].section(QLatin1Char(' '), -1).remove(QLatin1Char(':'));
        // A deleted entry's name type may be unknown ("-/d"): its meta type tells.
        e.folder = f[0].startsWith(QLatin1Char('d')) || f[0].startsWith(QLatin1String("-/d"));
        // fls marks a deleted entry with an asterisk between type and inode.
        e.deleted = f[0].contains(QLatin1Char('*'));
        e.size = f[6].toLongLong();
        // The volume label's entry is no file; an NTFS file's named stream
        // ("file:stream") is listed with its file, not as an entry of its own.
        if (!e.path.startsWith(QLatin1Char('$')) && !e.path.endsWith(QLatin1String("(Volume Label Entry)"))
            && !e.path.section(QLatin1Char('/'), -1).contains(QLatin1Char(':')))
            out << e;
    }
    return out;
}

// What fls lists that the program is to list: every file and folder, the
// empty files too.
QList<FlsEntry> OracleTree(const QString &image, qint64 offset = 0)
{
    return FlsTree(image, offset);
}

// A file of a DFXML report as the test reads it back.
struct DfxmlFile
{
    // -1 marks a report that gave no filesize, which an empty file's 0 would hide.
    qint64 size = -1;
    bool allocated = false;
    QStringList runs; // "file_offset img_offset len" of each byte run
    QString md5;
};

// The regular files of the volume at byte `volumeOffset` in the DFXML
// report `path` (fiwalk's or the program's), by file name; `volumes` gets
// the volume elements seen.
QHash<QString, DfxmlFile> ReadDfxml(const QString &path, qint64 volumeOffset, int *volumes = nullptr)
{
    // Walks the XML as a stream and carries state from tag to tag: the offset of the latest
    // volume, the file being filled, and the text read since the last start tag. A file enters the
    // result when its fileobject ends.
    QHash<QString, DfxmlFile> files;
    QFile f(path);
    // An unreadable report gives an empty result and leaves *volumes as the caller set it, so
    // callers check that something was read.
    if (!f.open(QIODevice::ReadOnly))
        return files;
    QXmlStreamReader x(&f);
    qint64 offset = 0;
    int seen = 0;
    QString name, type, text;
    DfxmlFile file;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType token = x.readNext();
        const QStringRef tag = x.name();
        if (token == QXmlStreamReader::StartElement) {
            // Cleared at each start tag, so at an end tag the text is what stood inside that
            // innermost element, without the line breaks and indents before it.
            text.clear();
            if (tag == QLatin1String("volume")) {
                // Files that follow belong to this volume until the next volume element. The value
                // is in bytes, so callers pass sector times 512.
                offset = x.attributes().value(QStringLiteral("offset")).toLongLong();
                ++seen;
            } else if (tag == QLatin1String("fileobject")) {
                // A fresh record for each file: runs and digest of the one before must not carry
                // over.
                file = DfxmlFile();
                name.clear();
                type.clear();
            } else if (tag == QLatin1String("byte_run")) {
                const QXmlStreamAttributes a = x.attributes();
                // A run at file offset 0, image offset 1048576 and length 2048 is kept as "0
                // 1048576 2048". As plain text, the runs of two reports compare with one ==.
                file.runs << QStringLiteral("%1 %2 %3").arg(a.value(QStringLiteral("file_offset")),
                                                             a.value(QStringLiteral("img_offset")),
                                                             a.value(QStringLiteral("len")));
            } else if (tag == QLatin1String("hashdigest")) {
                // The kind of digest stands in the start tag and its value is complete at the end
                // tag, so the kind is remembered here.
                type = x.attributes().value(QStringLiteral("type")).toString();
            }
        } else if (token == QXmlStreamReader::Characters) {
            // The reader may deliver one element's text in several pieces, so they are joined.
            text += x.text();
        } else if (token == QXmlStreamReader::EndElement) {
            // An entry whose name_type is not "r" gets a name that begins with "$", and the test
            // at the end of the fileobject then drops it with the file system's own "$" files.
            // This relies on filename coming before name_type in a report, as a later filename
            // would overwrite the mark.
            if (tag == QLatin1String("filename"))
                name = text;
            else if (tag == QLatin1String("filesize"))
                file.size = text.toLongLong();
            else if (tag == QLatin1String("alloc"))
                file.allocated = text == QLatin1String("1");
            else if (tag == QLatin1String("name_type") && text != QLatin1String("r"))
                name = QStringLiteral("$not a file");
            else if (tag == QLatin1String("hashdigest") && type == QLatin1String("md5"))
                file.md5 = text;
            else if (tag == QLatin1String("fileobject") && offset == volumeOffset && !name.startsWith(QLatin1Char('$'))
                     && !name.endsWith(QLatin1String("(Volume Label Entry)")))
                files.insert(name, file);
        }
    }
    // A broken report is warned of, and the files read up to the error are still returned.
    if (x.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(x.errorString()));
    if (volumes)
        *volumes = seen;
    return files;
}

// Lower-case hex, the form sha256sum, md5sum and the program's JSON use, so the texts compare
// directly.
QByteArray Digest(const QByteArray &bytes, QCryptographicHash::Algorithm a = QCryptographicHash::Sha256)
{
    return QCryptographicHash::hash(bytes, a).toHex();
}

// A file that cannot be opened looks the same as an empty one. Where that matters the caller
// checks the size or that the bytes are not empty.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// initTestCase() makes the fixtures once and the other slots read them, each able to run alone. A
// test that has to cut, overwrite or delete a fixture image does so on a copy in m_dir, as the
// other tests compare against the same files.
class TstSalvorixCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scanMatchesFls_data();
    void scanMatchesFls();
    void recoverMatchesIcat_data();
    void recoverMatchesIcat();
    void choice_data();
    void choice();
    void refusals_data();
    void refusals();
    void deviceNodeListsAsImage_data();
    void deviceNodeListsAsImage();
    void listSaysWhatAUserMayNotRead();
    void dfxmlMatchesFiwalk_data();
    void dfxmlMatchesFiwalk();
    void listsTableVolumes_data();
    void listsTableVolumes();
    void refusedInsideMountOfSource_data();
    void refusedInsideMountOfSource();
    void unsavedFileGivesExitOne();
    void foundByContentChecked();
    void listsImageVolume();
    void namesWholeImageVolumes_data();
    void namesWholeImageVolumes();
    void interruptKeepsScan_data();
    void interruptKeepsScan();
    void resumeWithoutItsSource();
    void progressOnTerminalAndPipe();
    void secrets_data();
    void secrets();
    void discMatchesIsoinfo();
    void raidSetMatchesFls_data();
    void raidSetMatchesFls();
    void bitLocker_data();
    void bitLocker();
    void recoverMatchesSums_data();
    void recoverMatchesSums();

private:
    // Holds the fixtures and all the tests' output; the folder goes with the object. Output names
    // mostly carry a hash of the row's tag, since tags contain spaces and commas and rows must not
    // share a folder.
    QTemporaryDir m_dir;
    QString m_fat;
    QString m_ext;
    // False when the script failed: the tests that need the ext volume then skip instead of
    // failing.
    bool m_extMade = false;
    QString m_apfs;
    bool m_apfsMade = false;
    QString m_bitLocker; // BitLocker volumes around ntfs.plain (make_bitlocker_volumes.sh)
    bool m_bitLockerMade = false;
    QString m_disks; // whole disks with partition tables (make_cli_disks.sh)
    bool m_disksMade = false;
    // "@ntfs", "@exfat", "@hfs", "@btrfs", "@udf": the folders their fixture
    // scripts made (a script that cannot run here leaves its name out).
    QHash<QString, QString> m_made;
    // "@fat", "@ext", "@disks" and "@dir" in `text` as the folders they stand for.
    QString Place(QString text) const
    {
        // The last replacement handles five names at once: the captured word becomes the folder
        // name, so "@ntfs/ntfs.img" turns into "ntfs/ntfs.img" below m_dir, where initTestCase()
        // had the script write.
        return text.replace(QLatin1String("@fat"), m_fat)
            .replace(QLatin1String("@ext"), m_ext)
            .replace(QLatin1String("@disks"), m_disks)
            .replace(QLatin1String("@dir"), m_dir.path())
            .replace(QRegularExpression(QStringLiteral("@(ntfs|exfat|hfs|btrfs|udf)")), m_dir.filePath(QStringLiteral("\\1")));
    }
    // A volume of -2 stands for the one "list --image" lists at sector `offset` of `path`.
    int ResolveVolume(const QString &path, int volume, qint64 offset) const
    {
        // Other values pass through: an ID from the row, or -1 for a source without a partition
        // table.
        if (volume != -2)
            return volume;
        // Searches the program's own listing for the volume that starts at the wanted sector and
        // returns its ID. If there is none the result is -1, which VolumeOptions() turns into no
        // option at all. Offset 0 is not matched, as the rows with -2 name a volume inside a disk.
        for (const QJsonObject &o : JsonLines(RunCli({QStringLiteral("list"), QStringLiteral("--image"), path,
                                                      QStringLiteral("--json")}).out))
            if (o.value(QStringLiteral("start_sector")).toVariant().toLongLong() == offset && offset > 0)
                return o.value(QStringLiteral("id")).toInt();
        return -1;
    }
    // The raw disk a virtual-machine disk or forensic image of the fixtures
    // was written from: what the outside tools read.
    static QString OracleOf(const QString &path)
    {
        // "mbr.vmdk" gives "mbr.img" in the same folder; a path that ends in ".img" is its own raw
        // disk.
        const QFileInfo f(path);
        return f.suffix() == QLatin1String("img") ? path : f.path() + QLatin1Char('/') + f.completeBaseName() + QStringLiteral(".img");
    }
    // Takes the text with its placeholders, before Place() has put paths in, as it looks for
    // "@ntfs" and the like. Several arguments joined into one string work too.
    bool Made(const QString &source) const
    {
        // An empty folder name is how initTestCase() records a script that failed.
        for (auto it = m_made.constBegin(); it != m_made.constEnd(); ++it)
            if (source.contains(it.key()) && it.value().isEmpty())
                return false;
        // "@fat" has no test here: without the FAT images initTestCase() fails and Qt Test runs
        // none of the other slots.
        return (!source.contains(QLatin1String("@ext")) || m_extMade)
               && (!source.contains(QLatin1String("@disks")) || m_disksMade);
    }
};

void TstSalvorixCli::initTestCase()
{
    // A failed check in this slot stops the whole run, so the checks here are for what no test can
    // do without: the program, the temporary folder and the FAT images.
    QVERIFY2(QFileInfo(Cli()).isExecutable(), "SX_SALVORIX_CLI names no program");
    QVERIFY(m_dir.isValid());
    m_fat = m_dir.filePath(QStringLiteral("fat"));
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat.sh"), {m_fat}, 180000, &error), qPrintable(error));
    m_ext = m_dir.filePath(QStringLiteral("ext"));
    QDir().mkpath(m_ext);
    // From here on a failing script costs a warning and the tests that depend on it, as its tools
    // may not be installed on this machine.
    m_extMade = RunFixtureScript(QStringLiteral("make_ext_volume.sh"), {m_ext}, 180000, &error);
    if (!m_extMade)
        qWarning("make_ext_volume.sh: %s", qPrintable(error));
    m_disks = m_dir.filePath(QStringLiteral("disks"));
    m_disksMade = RunFixtureScript(QStringLiteral("make_cli_disks.sh"), {m_disks}, 180000, &error);
    if (!m_disksMade)
        qWarning("make_cli_disks.sh: %s", qPrintable(error));
    m_bitLocker = m_dir.filePath(QStringLiteral("bitlocker"));
    m_bitLockerMade = RunFixtureScript(QStringLiteral("make_bitlocker_volumes.sh"), {m_bitLocker}, 300000, &error);
    if (!m_bitLockerMade)
        qWarning("make_bitlocker_volumes.sh: %s", qPrintable(error));
    // The other file systems' fixtures, as their own tests make them.
    const QList<QPair<QString, QString>> scripts{{"@ntfs", "make_ntfs_fixture.sh"},   {"@exfat", "make_exfat_fixture.sh"},
                                                 {"@hfs", "make_hfs.sh"},             {"@btrfs", "make_btrfs.sh"},
                                                 {"@udf", "make_udf_fixtures.sh"}};
    for (const auto &[name, script] : scripts) {
        // "@ntfs" without its "@" is the folder name, the same one Place() builds. The two have to
        // agree.
        const QString folder = m_dir.filePath(name.mid(1));
        const bool made = RunFixtureScript(script, {folder}, 300000, &error);
        if (!made)
            qWarning("%s: %s", qPrintable(script), qPrintable(error));
        // Failed scripts are entered too, with an empty name, because Made() finds a placeholder
        // by its key and then judges the value.
        m_made.insert(name, made ? folder : QString());
    }
    // 4096 bytes of "v" under a .vmdk name, for the refusal row of a virtual-machine disk that
    // does not open.
    QFile none(m_dir.filePath(QStringLiteral("none.vmdk")));
    QVERIFY(none.open(QIODevice::WriteOnly) && none.write(QByteArray(4096, 'v')) == 4096);
    none.close();
    m_apfs = m_dir.filePath(QStringLiteral("apfs"));
    m_apfsMade = RunFixtureScript(QStringLiteral("make_apfs_encrypted.sh"), {m_apfs}, 180000, &error);
    if (!m_apfsMade)
        qWarning("make_apfs_encrypted.sh: %s", qPrintable(error));
}

// SOURCE, the volume chosen of its partition table (-1: none) and that
// volume's first sector, as mmls gives it.
void AddVolumeColumns()
{
    // These three columns come first, and tests that add their own put them after, so each row
    // gives source, volume and sector before anything else. The sector has to be written as
    // qint64(...) in the rows: Qt Test does not convert a plain int to the column's type.
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("volume");
    QTest::addColumn<qint64>("offset");
}

// A negative volume means the image is scanned as it stands, so no option is passed.
QStringList VolumeOptions(int volume)
{
    return volume < 0 ? QStringList() : QStringList{QStringLiteral("--volume"), QString::number(volume)};
}

void TstSalvorixCli::scanMatchesFls_data()
{
    AddVolumeColumns();
    QTest::newRow("FAT12") << "@fat/save12.img" << -1 << qint64(0);
    QTest::newRow("FAT16") << "@fat/save16.img" << -1 << qint64(0);
    QTest::newRow("FAT32") << "@fat/save32.img" << -1 << qint64(0);
    // Sectors are of 512 bytes: 2048 is byte 1048576 and 34816 is byte 17825792.
    QTest::newRow("MBR disk, FAT16 volume") << "@disks/mbr.img" << 0 << qint64(2048);
    QTest::newRow("GPT disk, ext4 volume") << "@disks/gpt.img" << 1 << qint64(34816);
    // -2 asks ResolveVolume() to look the ID up in the listing of the disk, by the sector in the
    // last column.
    QTest::newRow("VMDK disk, FAT16 volume") << "@disks/mbr.vmdk" << -2 << qint64(2048);
    QTest::newRow("VHD disk, ext4 volume") << "@disks/mbr.vhd" << -2 << qint64(34816);
    QTest::newRow("VHDX disk, FAT16 volume") << "@disks/mbr.vhdx" << -2 << qint64(2048);
    QTest::newRow("QCOW2 disk, ext4 volume") << "@disks/mbr.qcow2" << -2 << qint64(34816);
    QTest::newRow("VDI disk, FAT16 volume") << "@disks/mbr.vdi" << -2 << qint64(2048);
    QTest::newRow("E01 image, ext4 volume") << "@disks/mbr.E01" << -2 << qint64(34816);
    QTest::newRow("AFF image, FAT16 volume") << "@disks/mbr.aff" << -2 << qint64(2048);
    QTest::newRow("Ex01 image, ext4 volume") << "@disks/mbr.Ex01" << -2 << qint64(34816);
    QTest::newRow("NTFS") << "@ntfs/ntfs.img" << -1 << qint64(0);
    QTest::newRow("exFAT") << "@exfat/exfat.img" << -1 << qint64(0);
    QTest::newRow("HFS+") << "@hfs/h.img" << -1 << qint64(0);
}

// Every entry fls lists, with its size and state, and nothing else; the
// table lists the same entries as the JSON lines.
void TstSalvorixCli::scanMatchesFls()
{
    QFETCH(QString, source);
    QFETCH(int, volume);
    QFETCH(qint64, offset);
    // Both tests are needed: a script can succeed and still leave out one of its images.
    if (!Made(source) || !QFileInfo::exists(Place(source)))
        QSKIP("the fixture script made no image here");
    const QString path = Place(source);
    volume = ResolveVolume(path, volume, offset);
    QVERIFY(volume != -2);
    // The forensic formats are kept apart because qemu-img, used just below, has no reader for
    // them.
    const bool forensic = path.endsWith(QLatin1String(".E01")) || path.endsWith(QLatin1String(".aff"))
                          || path.endsWith(QLatin1String(".Ex01"));
    if (path != OracleOf(path) && !forensic) {
        // qemu-img reads the virtual-machine disk as the raw disk it was written from.
        int same = -1;
        // "qemu-img compare" exits with 0 when both disks hold the same contents and with 1 when
        // they differ. This shows that fls, which reads the raw disk, and the program, which reads
        // the container, are given the same data.
        RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("compare"), path, OracleOf(path)}, &same);
        QCOMPARE(same, 0);
    }
    // This output is the reference for the rest of the test: it is compared with fls, with the
    // table and with the resumed scan.
    const Run json = RunCli(QStringList{QStringLiteral("scan"), path, QStringLiteral("--json")} + VolumeOptions(volume));
    QCOMPARE(json.code, 0);
    // Each line as QJsonDocument writes the object it holds (keys, order, escapes).
    for (const QString &line : json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QCOMPARE(QString::fromUtf8(QJsonDocument::fromJson(line.toUtf8()).toJson(QJsonDocument::Compact)), line);
    QStringList listed;
    for (const QJsonObject &o : JsonLines(json.out)) {
        // The two time fields have to be present in each line, even if a file system gives no
        // value for one.
        QVERIFY(o.contains(QStringLiteral("modified")) && o.contains(QStringLiteral("created")));
        // A scan without --deep is to list entries from the file system's own records, none found
        // by content.
        QCOMPARE(o.value(QStringLiteral("found")).toString(), QStringLiteral("file system"));
        listed << Comparable(o.value(QStringLiteral("kind")).toString() == QLatin1String("folder"),
                             o.value(QStringLiteral("state")).toString() == QLatin1String("deleted"),
                             o.value(QStringLiteral("size")).toVariant().toLongLong(),
                             o.value(QStringLiteral("path")).toString());
    }
    QStringList expected;
    // fls reads the raw disk at the volume's sector, while the program was given the container and
    // a volume ID.
    for (const FlsEntry &e : OracleTree(OracleOf(path), offset))
        expected << Comparable(e.folder, e.deleted, e.size, e.path);
    // Two empty lists would be equal, so an fls that fails or prints nothing has to be caught
    // here.
    QVERIFY2(!expected.isEmpty(), "fls listed nothing");
    // The two tools walk the tree in different orders, hence the sorting. They are compared as
    // lists and not as sets, so an entry listed twice is noticed.
    listed.sort();
    expected.sort();
    QCOMPARE(listed, expected);

    const Run table = RunCli(QStringList{QStringLiteral("scan"), path} + VolumeOptions(volume));
    QCOMPARE(table.code, 0);
    // One line for each entry and one for the heading: 12 entries make 13 lines.
    QCOMPARE(table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), listed.size() + 1); // the heading
    // Compares just whether deleted entries appear at all; their number is settled by the JSON
    // lines above.
    QCOMPARE(table.out.contains(QStringLiteral("deleted")), json.out.contains(QStringLiteral("\"deleted\"")));

    // Kept, then resumed: the same entries, read again from the source the
    // kept scan names (a virtual-machine disk opened again too).
    const QString kept = m_dir.filePath(QStringLiteral("kept-%1.scan").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    // Removed first, so that the resume below can load nothing but what this run keeps.
    QFile::remove(kept);
    const Run saving = RunCli(QStringList{QStringLiteral("scan"), path, QStringLiteral("--save-scan"), kept} + VolumeOptions(volume));
    QVERIFY2(saving.code == 0, qPrintable(saving.err));
    // Neither the source nor the volume is given again: the kept scan has to supply both.
    const Run resumed = RunCli({QStringLiteral("scan"), QStringLiteral("--resume"), kept, QStringLiteral("--json")});
    QVERIFY2(resumed.code == 0, qPrintable(resumed.err));
    // The whole text is compared, so the order of the entries and each field have to survive
    // keeping and loading.
    QCOMPARE(resumed.out, json.out);
    QVERIFY2(resumed.err.contains(QStringLiteral("resumed (source %1)").arg(path)), qPrintable(resumed.err));
}

void TstSalvorixCli::recoverMatchesIcat_data()
{
    AddVolumeColumns();
    // "how" picks the way to the files: straight from the source into a folder, through a kept
    // scan, or into a zip archive. The checks afterwards are the same for the three.
    QTest::addColumn<QString>("how"); // "folder", "resumed" (from a kept scan), "zip"
    QTest::newRow("FAT16") << "@fat/save16.img" << -1 << qint64(0) << "folder";
    QTest::newRow("FAT32") << "@fat/save32.img" << -1 << qint64(0) << "folder";
    QTest::newRow("ext4") << "@ext/ext4.img" << -1 << qint64(0) << "folder";
    QTest::newRow("MBR disk, ext4 volume") << "@disks/mbr.img" << 1 << qint64(34816) << "folder";
    QTest::newRow("GPT disk, FAT16 volume") << "@disks/gpt.img" << 0 << qint64(2048) << "folder";
    QTest::newRow("GPT disk, ext4 volume, resumed") << "@disks/gpt.img" << 1 << qint64(34816) << "resumed";
    QTest::newRow("FAT16, resumed") << "@fat/save16.img" << -1 << qint64(0) << "resumed";
    QTest::newRow("FAT16 into a zip") << "@fat/save16.img" << -1 << qint64(0) << "zip";
    QTest::newRow("MBR disk, ext4 volume into a zip") << "@disks/mbr.img" << 1 << qint64(34816) << "zip";
    QTest::newRow("VMDK disk, ext4 volume") << "@disks/mbr.vmdk" << -2 << qint64(34816) << "folder";
    QTest::newRow("QCOW2 disk, FAT16 volume into a zip") << "@disks/mbr.qcow2" << -2 << qint64(2048) << "zip";
    QTest::newRow("VHDX disk, ext4 volume") << "@disks/mbr.vhdx" << -2 << qint64(34816) << "folder";
    QTest::newRow("VMDK disk, FAT16 volume, resumed") << "@disks/mbr.vmdk" << -2 << qint64(2048) << "resumed";
    QTest::newRow("VDI disk, ext4 volume, resumed") << "@disks/mbr.vdi" << -2 << qint64(34816) << "resumed";
    QTest::newRow("E01 image, FAT16 volume") << "@disks/mbr.E01" << -2 << qint64(2048) << "folder";
    QTest::newRow("E01 image, ext4 volume, resumed") << "@disks/mbr.E01" << -2 << qint64(34816) << "resumed";
    QTest::newRow("NTFS") << "@ntfs/ntfs.img" << -1 << qint64(0) << "folder";
    QTest::newRow("NTFS, resumed") << "@ntfs/ntfs.img" << -1 << qint64(0) << "resumed";
    QTest::newRow("exFAT") << "@exfat/exfat.img" << -1 << qint64(0) << "folder";
    QTest::newRow("exFAT, resumed") << "@exfat/exfat.img" << -1 << qint64(0) << "resumed";
    QTest::newRow("HFS+") << "@hfs/h.img" << -1 << qint64(0) << "folder";
    QTest::newRow("HFS+ into a zip") << "@hfs/h.img" << -1 << qint64(0) << "zip";
}

// Every file fls lists (deleted ones too) is saved with icat's bytes, and
// the hashes the program prints are sha256sum's and md5sum's of the copy.
void TstSalvorixCli::recoverMatchesIcat()
{
    QFETCH(QString, source);
    QFETCH(int, volume);
    QFETCH(qint64, offset);
    QFETCH(QString, how);
    if (!Made(source) || !QFileInfo::exists(Place(source)))
        QSKIP("the fixture script made no image here");
    const QString path = Place(source);
    volume = ResolveVolume(path, volume, offset);
    QVERIFY(volume != -2);
    // Each row gets a folder of its own, since recover refuses a destination that already holds
    // files.
    const QString dest = m_dir.filePath(QStringLiteral("saved-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    QStringList from = QStringList{path} + VolumeOptions(volume);
    // The scan is kept in a first run, and "from" is then replaced as a whole: --resume is refused
    // together with a source or --volume, so neither may stay in the arguments.
    if (how == QLatin1String("resumed")) {
        const QString kept = dest + QStringLiteral(".scan");
        const Run saving = RunCli(QStringList{QStringLiteral("scan")} + from + QStringList{QStringLiteral("--save-scan"), kept});
        QVERIFY2(saving.code == 0, qPrintable(saving.err));
        from = QStringList{QStringLiteral("--resume"), kept};
    }
    const QString archive = dest + QStringLiteral(".zip");
    const QStringList into = how == QLatin1String("zip") ? QStringList{QStringLiteral("--zip"), archive}
                                                         : QStringList{QStringLiteral("--to"), dest};
    // With --json the program prints one line for each file, with the path, where it was saved and
    // the sums compared below.
    const Run r = RunCli(QStringList{QStringLiteral("recover")} + from + into
                         + QStringList{QStringLiteral("--hash"), QStringLiteral("sha256,md5"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QHash<QString, QJsonObject> saved;
    // Keyed by path, which lets the loop over fls's entries look each file up. The count at the
    // end then shows whether the program reported something fls does not have.
    for (const QJsonObject &o : JsonLines(r.out))
        saved.insert(o.value(QStringLiteral("path")).toString(), o);
    int compared = 0;
    QStringList copies;      // each saved file's bytes, in a file of their own
    QList<QJsonObject> sums; // the sums the program printed for it
    // Goes by fls's list and not by the program's, so a file the program left out is found.
    // Folders have no bytes to compare, and lost+found is left aside.
    for (const FlsEntry &e : OracleTree(OracleOf(path), offset)) {
        if (e.folder || e.path.startsWith(QLatin1String("lost+found")))
            continue;
        // A deleted FAT name has lost its first character: found by the rest.
        QString key = e.path;
        // Compares the paths from their second character on: fls's "_OTE.TXT" meets the program's
        // entry whatever that one shows in the first place. Without a match the key stays fls's
        // path and the next check reports it.
        if (e.deleted) {
            for (auto it = saved.constBegin(); it != saved.constEnd(); ++it)
                if (it.key().mid(1) == e.path.mid(1))
                    key = it.key();
        }
        QVERIFY2(saved.contains(key), qPrintable(QStringLiteral("not reported: ") + e.path));
        const QJsonObject o = saved.value(key);
        QVERIFY(o.value(QStringLiteral("saved")).toBool());
        const QString savedAs = o.value(QStringLiteral("saved_as")).toString();
        QString copy = savedAs;
        if (how == QLatin1String("zip")) {
            // unzip's bytes of the archive's entry, in a file of their own.
            QVERIFY2(savedAs.startsWith(archive + QLatin1Char(':')), qPrintable(savedAs));
            // Named by a running number, because the entry's own name can hold folders that do not
            // exist here.
            copy = dest + QStringLiteral("-entry%1").arg(compared);
            QFile out(copy);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // saved_as reads "archive:entry", so cutting off the archive's name and one more
            // character leaves the entry's name for unzip. "-p" writes the bare bytes to standard
            // output.
            out.write(RunProgramBytes(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, savedAs.mid(archive.size() + 1)}));
            out.close();
        }
        const QByteArray bytes = FileBytes(copy);
        // The size comes from fls, so a copy cut short is reported as that before the digests are
        // compared.
        QCOMPARE(bytes.size(), int(e.size));
        // icat's bytes of a file, asked once for the rows that save it again.
        static QHash<QString, QByteArray> icatDigests;
        // The key uses the raw disk and not the container, so the rows for mbr.vmdk, mbr.vhdx and
        // mbr.E01 share the digests of mbr.img.
        const QString asked = QStringLiteral("%1 %2 %3").arg(OracleOf(path)).arg(offset).arg(e.inode);
        if (!icatDigests.contains(asked))
            icatDigests.insert(asked, Digest(RunProgramBytes(QStringLiteral("icat"),
                                                             {QStringLiteral("-o"), QString::number(offset), OracleOf(path), e.inode})));
        QCOMPARE(Digest(bytes), icatDigests.value(asked));
        // copies and sums grow together: entry i of one belongs to entry i of the other, which the
        // loop over the tools' lines needs.
        copies << copy;
        sums << o.value(QStringLiteral("hashes")).toObject();
        ++compared;
    }
    // Guards against a tree with hardly any files, on which the loop above would prove little.
    QVERIFY(compared >= 3);
    // sha256sum and md5sum of every copy, one run of each.
    for (const auto &[tool, key] : {std::pair{"sha256sum", "sha256"}, std::pair{"md5sum", "md5"}}) {
        // The tools print one line for each file in the order of their arguments, so line i
        // belongs to copies[i].
        const QStringList lines = RunProgram(QString::fromLatin1(tool), copies).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A file the tool could not read prints no line and would shift all that follow, so the
        // counts are compared before the lines.
        QCOMPARE(lines.size(), copies.size());
        for (int i = 0; i < copies.size(); ++i) {
            // A name coreutils had to escape starts its line with a backslash.
            const QString line = lines[i].startsWith(QLatin1Char('\\')) ? lines[i].mid(1) : lines[i];
            // The sum is the first word of the line; the file name follows it.
            QVERIFY2(sums[i].value(QString::fromLatin1(key)).toString() == line.section(QLatin1Char(' '), 0, 0),
                     qPrintable(QStringLiteral("%1 of %2").arg(QString::fromLatin1(tool), copies[i])));
        }
    }
    // All of fls's files were found above, so equal counts mean that the program reported nothing
    // beyond them.
    QCOMPARE(saved.size(), compared);
    if (how == QLatin1String("zip")) {
        QVERIFY(!QFileInfo::exists(dest));
        // The archive is all that may be left: no folder at dest, and beside the archive none of
        // the program's hidden ".salvorix-cli-" files. Hidden has to be asked for, or the list
        // would be empty in any case.
        QCOMPARE(QDir(QFileInfo(archive).path()).entryList({QStringLiteral(".salvorix-cli-*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
        // unzip itself reads the whole archive and checks each entry's CRC, also of what the loop
        // above did not take out.
        QVERIFY2(RunProgram(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).contains(QStringLiteral("No errors")),
                 "unzip -t finds errors");
    }
    // A second witness beside icat: the sums were taken of the files before they went into the
    // volume. The copies lie under "#Root" in the destination, and the name in a sums line follows
    // two spaces.
    if (source.startsWith(QLatin1String("@ext"))) {
        // The fixture's own sums of the files it wrote.
        for (const QString &line : QString::fromUtf8(FileBytes(m_ext + QStringLiteral("/ext4.sums"))).split('\n', Qt::SkipEmptyParts))
            QCOMPARE(Digest(FileBytes(dest + QStringLiteral("/#Root/") + line.section(QLatin1String("  "), 1))),
                     line.section(QLatin1Char(' '), 0, 0).toLatin1());
    }
}

void TstSalvorixCli::choice_data()
{
    QTest::addColumn<QStringList>("options");
    // The pattern restates each option in terms of fls's paths: a trailing slash means a folder to
    // begin with, "deleted" means the state, and anything else is the end of the name.
    QTest::addColumn<QString>("pattern"); // of fls paths, or "deleted"
    QTest::newRow("--select *.doc") << QStringList{"--select", "*.doc"} << ".doc";
    QTest::newRow("--select Docs/*") << QStringList{"--select", "Docs/*"} << "Docs/";
    QTest::newRow("--deleted") << QStringList{"--deleted"} << "deleted";
}

// Only the files chosen are saved, and every one of them.
void TstSalvorixCli::choice()
{
    QFETCH(QStringList, options);
    QFETCH(QString, pattern);
    const QString path = m_fat + QStringLiteral("/save16.img");
    const QString dest = m_dir.filePath(QStringLiteral("choice-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    // recover takes no folder that holds files, so one left under this name has to go first.
    QDir(dest).removeRecursively();
    const Run r = RunCli(QStringList{QStringLiteral("recover"), path, QStringLiteral("--to"), dest, QStringLiteral("--json")}
                         + options);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // The copies on disk are checked by number and size, not by name.
    QSet<qint64> expectedSizes;
    int expected = 0;
    for (const FlsEntry &e : FlsTree(path)) {
        if (e.folder)
            continue;
        // Works out the choice from fls's list, without the program's own matching. "Docs/" takes
        // what lies below that folder at any depth; ".doc" takes names in any folder.
        const bool chosen = pattern == QLatin1String("deleted") ? e.deleted
                            : pattern.endsWith(QLatin1Char('/')) ? e.path.startsWith(pattern)
                                                                 : e.path.endsWith(pattern);
        if (chosen) {
            ++expected;
            expectedSizes.insert(e.size);
        }
    }
    // A pattern that fits nothing in the fixture would let a program that saves nothing pass.
    QVERIFY(expected > 0);
    const QList<QJsonObject> lines = JsonLines(r.out);
    QCOMPARE(lines.size(), expected);
    QStringList files;
    // Hidden files are counted too: a file too many must not go unseen because its name begins
    // with a dot.
    QDirIterator it(dest, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    QCOMPARE(files.size(), expected);
    for (const QString &f : files)
        QVERIFY2(expectedSizes.contains(QFileInfo(f).size()), qPrintable(f));
}

// In these rows 2 goes mostly with arguments the program turns down and 3 with a source or kept
// scan it cannot read. Scripts may depend on the numbers, so a row's code matters as much as its
// sentence.
void TstSalvorixCli::refusals_data()
{
    QTest::addColumn<QStringList>("args"); // "@fat" and "@dir" stand for the folders
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("unknown --fs") << QStringList{"scan", "@fat/save16.img", "--fs", "xfs"} << 2
                                  << "unknown file system \"xfs\"";
    QTest::newRow("onto the source image") << QStringList{"recover", "@fat/save16.img", "--to", "@fat/save16.img"} << 2
                                           << "You can't save on the partition from which you are recovering data.";
    // The FAT fixture folder serves as the destination because it already holds the images.
    QTest::newRow("a folder that holds files") << QStringList{"recover", "@fat/save16.img", "--to", "@fat"} << 2
                                               << "is no empty folder";
    QTest::newRow("no --to") << QStringList{"recover", "@fat/save16.img"} << 2 << "recover needs --to DIR or --zip FILE";
    QTest::newRow("--to and --zip") << QStringList{"recover", "@fat/save16.img", "--to", "@dir/x", "--zip", "@dir/x.zip"}
                                    << 2 << "(one of them)";
    QTest::newRow("--zip onto the source image") << QStringList{"recover", "@fat/save16.img", "--zip", "@fat/save16.img"}
                                                 << 2 << "You can't save on the partition";
    // save32.img is not the source, so what is refused here is overwriting an existing file; the
    // row before covers the source itself.
    QTest::newRow("--zip onto a file") << QStringList{"recover", "@fat/save16.img", "--zip", "@fat/save32.img"} << 2
                                       << "exists already";
    // "@dir/x" does not exist, and refusals() checks after each row that it still does not, so the
    // missing folder may not be created either.
    QTest::newRow("--zip into no folder") << QStringList{"recover", "@fat/save16.img", "--zip", "@dir/x/out.zip"} << 2
                                          << "does not exist";
    // A virtual-machine disk with two volumes and no choice ends with 2, while the raw disk with a
    // partition table further down ends with 3 and another sentence.
    QTest::newRow("a VM disk, no volume chosen") << QStringList{"scan", "@disks/mbr.vmdk"} << 2 << "holds 2 volumes";
    QTest::newRow("a RAID set's scan kept")
        << QStringList{"scan", "--raid", "5,32,0,1", "--member", "@disks/mbr.img", "--member", "missing", "--member",
                       "@disks/gpt.img", "--save-scan", "@dir/x"}
        << 2 << "--save-scan is not offered for a RAID set";
    QTest::newRow("a RAID set and SOURCE") << QStringList{"scan", "@disks/mbr.img", "--raid", "5,32,0,1", "--member", "@disks/gpt.img"}
                                           << 2 << "goes without SOURCE";
    QTest::newRow("a disc's scan kept") << QStringList{"scan", "@disks/disc.iso", "--save-scan", "@dir/x"} << 2
                                        << "a disc takes no --save-scan";
    QTest::newRow("a .vmdk that is none") << QStringList{"scan", "@dir/none.vmdk"} << 3
                                          << "the virtual-machine disk does not open";
    QTest::newRow("--dfxml onto the source image") << QStringList{"scan", "@fat/save16.img", "--dfxml", "@fat/save16.img"}
                                                   << 2 << "You can't save on the partition";
    QTest::newRow("--dfxml onto a file") << QStringList{"scan", "@fat/save16.img", "--dfxml", "@fat/save32.img"} << 2
                                         << "--dfxml writes a new file";
    QTest::newRow("--resume and SOURCE") << QStringList{"scan", "@fat/save16.img", "--resume", "@dir/k.scan"} << 2
                                         << "not both";
    QTest::newRow("--resume with --volume") << QStringList{"scan", "--resume", "@dir/k.scan", "--volume", "1"} << 2
                                            << "takes no --volume";
    // A FAT image stands in for a kept scan: the file can be read but is none, so this is a
    // failure to load (3) and not a wrong argument (2).
    QTest::newRow("--resume of no scan") << QStringList{"scan", "--resume", "@fat/save16.img"} << 3 << "was not loaded";
    QTest::newRow("--select with --deleted")
        << QStringList{"recover", "@fat/save16.img", "--to", "@dir/x", "--select", "*", "--deleted"} << 2
        << "one at a time";
    QTest::newRow("unknown hash") << QStringList{"recover", "@fat/save16.img", "--to", "@dir/x", "--hash", "crc"} << 2
                                  << "unknown hash \"crc\"";
    QTest::newRow("unknown command") << QStringList{"carve"} << 2 << "unknown command";
    QTest::newRow("missing source") << QStringList{"scan", "@dir/none.img"} << 3 << "cannot be read";
    // A folder exists and can be opened by name, yet it has no bytes to scan, so it is refused
    // like a source that is not there.
    QTest::newRow("a folder as source") << QStringList{"scan", "@fat/src"} << 3 << "cannot be read";
    QTest::newRow("a partition table, no volume chosen") << QStringList{"recover", "@disks/mbr.img", "--to", "@dir/x"} << 3
                                                         << "holds volumes of a partition table: choose one with --volume ID";
    // The disk has the volumes 0 and 1, so 7 is a well-formed ID that the table does not contain.
    QTest::newRow("a volume the table lacks") << QStringList{"scan", "@disks/gpt.img", "--volume", "7"} << 2
                                              << "lists no volume 7";
    // Volume 0 of this disk holds FAT16, so the ext reader asked for does not go with the volume
    // chosen.
    QTest::newRow("a volume of another --fs") << QStringList{"scan", "@disks/gpt.img", "--volume", "0", "--fs", "ext"}
                                              << 2 << "volume 0 of " ;
    QTest::newRow("--volume without a number") << QStringList{"scan", "@disks/gpt.img", "--volume", "one"} << 2
                                               << "--volume needs the ID";
}

// The defined exit code and the sentence, and nothing written.
void TstSalvorixCli::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, sentence);
    // Joining the arguments lets Made() see a placeholder in whichever of them it stands. This has
    // to happen before Place() swaps them for paths.
    if (!Made(args.join(QLatin1Char(' '))))
        QSKIP("the fixture script made no image here");
    for (QString &a : args)
        a = Place(a);
    // The sources the rows name, as they were before the first row: read
    // once, compared byte for byte after each.
    static const QByteArray volume = FileBytes(m_fat + QStringLiteral("/save16.img"));
    static const QByteArray disk = FileBytes(m_disks + QStringLiteral("/mbr.img"));
    // An empty read would compare equal to another empty read afterwards and prove nothing. The
    // disk image gets no such check because its script may have failed here, and then both reads
    // are empty.
    QVERIFY(!volume.isEmpty());
    const Run r = RunCli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(sentence), qPrintable(r.err));
    // Standard output stays empty on a refusal, so a program that reads the JSON lines is not
    // given half an answer.
    QVERIFY(r.out.isEmpty());
    // "x" is the destination most rows name; a refusal has to come before it is created.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x"))));
    QVERIFY2(FileBytes(m_fat + QStringLiteral("/save16.img")) == volume, "save16.img changed");
    QVERIFY2(FileBytes(m_disks + QStringLiteral("/mbr.img")) == disk, "mbr.img changed");
}

void TstSalvorixCli::deviceNodeListsAsImage_data()
{
    AddVolumeColumns();
    QTest::newRow("a volume") << "@fat/save32.img" << -1 << qint64(0);
    QTest::newRow("a GPT disk's volume") << "@disks/gpt.img" << 0 << qint64(2048);
}

// A read-only loop device of the image lists what the image lists.
void TstSalvorixCli::deviceNodeListsAsImage()
{
    QFETCH(QString, source);
    QFETCH(int, volume);
    if (!Made(source))
        QSKIP("the fixture script made no image here");
    // The image and the device are read by the same commands, so the two results may differ in the
    // source's name alone.
    const QString image = Place(source);
    QString err;
    const QString device = AttachReadOnly(image, &err);
    if (device.isEmpty())
        QSKIP(qPrintable(QStringLiteral("losetup: ") + err));
    int code = -1;
    // Both runs that need the device come before it is detached, and the checks after that. A
    // check that failed in between would return and leave the loop device attached.
    const Run fromDevice = RunCli(QStringList{QStringLiteral("scan"), device, QStringLiteral("--json")} + VolumeOptions(volume));
    const Run listed = RunCli({QStringLiteral("list"), QStringLiteral("--image"), device, QStringLiteral("--json")});
    RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), device}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(fromDevice.code, 0);
    const Run fromImage = RunCli(QStringList{QStringLiteral("scan"), image, QStringLiteral("--json")} + VolumeOptions(volume));
    QCOMPARE(fromDevice.out, fromImage.out);
    const Run listedImage = RunCli({QStringLiteral("list"), QStringLiteral("--image"), image, QStringLiteral("--json")});
    QCOMPARE(listed.code, 0);
    // The listing names its source, so the device's path is replaced by the image's before the two
    // are compared.
    QCOMPARE(QString(listed.out).replace(device, image), listedImage.out);
    // Without this, two empty listings would count as equal.
    QVERIFY(JsonLines(fromDevice.out).size() > 10);
}

// Run as a user who may not read the disks (a loop device of our own among
// them): the table leaves them out, says how many under it (on stderr beside
// JSON lines) and ends with its own exit code.
void TstSalvorixCli::listSaysWhatAUserMayNotRead()
{
    // When folders are given, findExecutable() looks in those and not in PATH, so both sbin
    // folders are named.
    const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    // Attaching a loop device and changing to another user both take root, so without it there is
    // nothing to test.
    if (::geteuid() != 0 || runuser.isEmpty())
        QSKIP("needs root and runuser to run the program as nobody");
    const QString image = m_dir.filePath(QStringLiteral("refused.img"));
    {
        // The block closes the file before losetup opens it. resize() makes 1 MiB of zeros, enough
        // for a disk to show up.
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(1024 * 1024));
    }
    QString err;
    const QString device = AttachReadOnly(image, &err);
    if (device.isEmpty())
        QSKIP(qPrintable(QStringLiteral("losetup: ") + err));
    // nobody runs a copy in a folder it may enter: the build folder may lie
    // in one only its owner may (a clone made in mktemp -d's folder).
    QTemporaryDir open;
    QVERIFY(open.isValid());
    // QTemporaryDir creates its folder for the owner alone. Others need the execute right to enter
    // it and, on the copied program, to run it.
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(open.path(), readable));
    const QString cli = open.filePath(QStringLiteral("salvorix-cli"));
    QVERIFY(QFile::copy(Cli(), cli));
    QVERIFY(QFile::setPermissions(cli, readable));
    int code = -1;
    // "--" ends runuser's own options, so "--json" and the like reach the program.
    const auto asNobody = [&](const QStringList &args) {
        Run r;
        r.out = RunProgram(runuser, QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), cli} + args,
                           &r.code, &r.err);
        return r;
    };
    const Run table = asNobody({QStringLiteral("list")});
    const Run json = asNobody({QStringLiteral("list"), QStringLiteral("--json")});
    // The device goes as soon as both runs are over, ahead of the checks that could return early.
    RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), device}, &code);
    QCOMPARE(code, 0);

    // Takes "1 disk needs ..." as well as "3 disks need ...", from the first to the last character
    // of the line, and captures the number.
    const QRegularExpression sentence(QStringLiteral("^(\\d+) disks? needs? administrator rights to be read\\.$"));
    const QStringList lines = table.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty(), qPrintable(table.err));
    const QRegularExpressionMatch said = sentence.match(lines.last());
    QVERIFY2(said.hasMatch(), qPrintable(table.out));
    // At least the loop device attached above has to be counted; other disks of the machine may
    // add to it.
    QVERIFY(said.captured(1).toInt() >= 1);
    // The device's path must not end a line of the table: a disk that cannot be read is counted
    // under it and has no row.
    QVERIFY2(!table.out.contains(device + QLatin1Char('\n')), qPrintable(table.out));
    QCOMPARE(table.code, 6);

    QCOMPARE(json.code, 6);
    // The sentence must not slip in among the JSON lines, where a reader would fail on it.
    for (const QString &line : json.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY2(QJsonDocument::fromJson(line.toUtf8()).isObject(), qPrintable(line));
    // The same sentence on standard error; its count may differ from the
    // table's, as other tests attach and detach loop devices between the runs.
    bool toldOnError = false;
    const QLatin1String prefix("salvorix-cli: ");
    for (const QString &line : json.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Messages carry the program's name in front. Lines without it are other output and are
        // passed over; the rest of a line is matched after the prefix is cut off.
        if (!line.startsWith(prefix))
            continue;
        const QRegularExpressionMatch m = sentence.match(line.mid(prefix.size()));
        toldOnError = toldOnError || (m.hasMatch() && m.captured(1).toInt() >= 1);
    }
    QVERIFY2(toldOnError, qPrintable(json.err));
}

// A folder inside a mount of the image is on the source too.
void TstSalvorixCli::refusedInsideMountOfSource_data()
{
    // The sector column is used for the mount's byte offset here, besides telling which volume is
    // meant.
    AddVolumeColumns();
    QTest::addColumn<QString>("how"); // "folder", "zip", "resumed", "dfxml"
    QTest::newRow("ext4 image, --to") << "@ext/ext4.img" << -1 << qint64(0) << "folder";
    QTest::newRow("a disk's ext4 volume, --zip") << "@disks/mbr.img" << 1 << qint64(34816) << "zip";
    QTest::newRow("a resumed scan of it, --to") << "@disks/mbr.img" << 1 << qint64(34816) << "resumed";
    QTest::newRow("a disk's ext4 volume, scan --dfxml") << "@disks/mbr.img" << 1 << qint64(34816) << "dfxml";
}

void TstSalvorixCli::refusedInsideMountOfSource()
{
    QFETCH(QString, source);
    QFETCH(int, volume);
    QFETCH(qint64, offset);
    QFETCH(QString, how);
    if (!Made(source))
        QSKIP("the fixture script made no image here");
    const QString image = Place(source);
    QStringList from = QStringList{image} + VolumeOptions(volume);
    // The scan is kept before the volume is mounted, so the refusal has to come from the recover
    // run, which knows the source through the kept scan alone.
    if (how == QLatin1String("resumed")) {
        const QString kept = m_dir.filePath(QStringLiteral("mounted.scan"));
        QFile::remove(kept);
        const Run saving = RunCli(QStringList{QStringLiteral("scan")} + from + QStringList{QStringLiteral("--save-scan"), kept});
        QVERIFY2(saving.code == 0, qPrintable(saving.err));
        from = QStringList{QStringLiteral("--resume"), kept};
    }
    const QString mount = m_dir.filePath(QStringLiteral("mnt"));
    QDir().mkpath(mount);
    int code = -1;
    QString err;
    // mount wants bytes: sector 34816 gives offset=17825792. "ro" keeps the shared fixture
    // unchanged, as mounting ext4 for writing would alter it.
    RunProgram(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop,ro,offset=%1").arg(offset * 512), image, mount},
               &code, &err);
    if (code != 0)
        QSKIP(qPrintable(QStringLiteral("mount -o loop: ") + err));
    // "out" does not exist in the volume, so the refusal cannot stem from a folder in use or a
    // file that exists. On a read-only mount writing would fail anyway, which is why the sentence
    // is compared and not just the failure.
    const QString inside = mount + QStringLiteral("/out");
    const Run r = how == QLatin1String("dfxml")
                      ? RunCli(QStringList{QStringLiteral("scan")} + from + QStringList{QStringLiteral("--dfxml"), inside})
                      : RunCli(QStringList{QStringLiteral("recover")} + from
                               + (how == QLatin1String("zip") ? QStringList{QStringLiteral("--zip"), inside + QStringLiteral(".zip")}
                                                              : QStringList{QStringLiteral("--to"), inside}));
    // Unmounted ahead of the checks: rows share the mount folder, and a mount left behind by a
    // failed check would also keep m_dir from being removed.
    RunProgram(QStringLiteral("umount"), {mount}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("You can't save on the partition from which you are recovering data.")),
             qPrintable(r.err));
}

// A file whose clusters lie past the end of a cut volume: exit code 1, the
// file listed as unsaved, never called saved.
void TstSalvorixCli::unsavedFileGivesExitOne()
{
    const QString whole = m_fat + QStringLiteral("/save16.img");
    QString inode;
    // The inode is looked up by path, because its number depends on how the fixture was written.
    for (const FlsEntry &e : FlsTree(whole))
        if (e.path == QLatin1String("Docs/2019/big.bin"))
            inode = e.inode;
    QVERIFY(!inode.isEmpty());
    // istat ends its report of a file with "Sectors:" and the list of them, so the first number
    // after that is where the file begins. If there is none, value(0) is empty and reads as 0,
    // which the next check refuses.
    const QString sectors = RunProgram(QStringLiteral("istat"), {whole, inode}).section(QStringLiteral("Sectors:"), 1);
    const qint64 first = sectors.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0).toLongLong();
    QVERIFY(first > 0);
    const QString cut = m_dir.filePath(QStringLiteral("cut16.img"));
    QFile::remove(cut);
    QVERIFY(QFile::copy(whole, cut));
    // Cuts the volume four sectors into the file: with a first sector of 1000 the copy keeps 1004
    // * 512 = 514048 bytes. The folder entry and the file's beginning remain, so the file is still
    // listed but cannot be read whole.
    QVERIFY(QFile::resize(cut, (first + 4) * 512));
    const QString dest = m_dir.filePath(QStringLiteral("saved-cut"));
    const Run r = RunCli({QStringLiteral("recover"), cut, QStringLiteral("--fs"), QStringLiteral("fat"),
                          QStringLiteral("--to"), dest, QStringLiteral("--select"), QStringLiteral("*big.bin"),
                          QStringLiteral("--json")});
    QCOMPARE(r.code, 1);
    const QList<QJsonObject> lines = JsonLines(r.out);
    QCOMPARE(lines.size(), 1);
    // toBool(true) makes a line without the field count as saved, so the field has to be there and
    // be false.
    QCOMPARE(lines.first().value(QStringLiteral("saved")).toBool(true), false);
    // isNull() holds for a written null and not for an absent field, so the line has to carry
    // saved_as even when there is no copy.
    QVERIFY(lines.first().value(QStringLiteral("saved_as")).isNull());
    QVERIFY2(r.err.contains(QStringLiteral("unsaved: Docs/2019/big.bin")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("0 of 1 files saved")), qPrintable(r.err));
}

// Files a deep scan found by their content on a formatted FAT32 volume are
// saved with the bytes written before the format and pass the check; kept
// and resumed after the volume changed where they lie, the copies do not
// begin with what they were found by: unsaved, with the reason, exit 1.
void TstSalvorixCli::foundByContentChecked()
{
    const QString made = m_dir.filePath(QStringLiteral("reformatted"));
    QString error;
    // Made here and not in initTestCase(), as no other test uses it; a failure of the script fails
    // this test.
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_reformatted.sh"), {made}, 120000, &error), qPrintable(error));
    const QString image = m_dir.filePath(QStringLiteral("reformatted32.img"));
    QFile::remove(image);
    // The image is overwritten further down, so the fixture's own file is left alone.
    QVERIFY(QFile::copy(made + QStringLiteral("/fat32_s1.img"), image));
    const QString kept = m_dir.filePath(QStringLiteral("reformatted32.scan"));
    // One run does both: it keeps the scan for the later resume and prints where each file begins,
    // so the positions belong to the entries that are resumed.
    const Run scan = RunCli({QStringLiteral("scan"), image, QStringLiteral("--fs"), QStringLiteral("fat"),
                             QStringLiteral("--deep"), QStringLiteral("--save-scan"), kept, QStringLiteral("--json")});
    QCOMPARE(scan.code, 0);
    QHash<QString, qint64> firstBytes;
    // Entries of the file system and the folders that group the finds are left out; what remains
    // are files found by content, with the position of their first byte in the image.
    for (const QJsonObject &o : JsonLines(scan.out))
        if (o.value(QStringLiteral("found")).toString() == QLatin1String("content")
            && o.value(QStringLiteral("kind")).toString() == QLatin1String("file"))
            firstBytes.insert(o.value(QStringLiteral("path")).toString(), qint64(o.value(QStringLiteral("first_byte")).toDouble()));
    QCOMPARE(firstBytes.size(), 2);

    const QString whole = m_dir.filePath(QStringLiteral("saved-by-content"));
    // Scans anew without the kept file, so the good case is tested on the image as it still is.
    const Run saved = RunCli({QStringLiteral("recover"), image, QStringLiteral("--fs"), QStringLiteral("fat"),
                              QStringLiteral("--deep"), QStringLiteral("--to"), whole, QStringLiteral("--select"),
                              QStringLiteral("Raw Data/*"), QStringLiteral("--hash"), QStringLiteral("sha256"),
                              QStringLiteral("--json")});
    QVERIFY2(saved.code == 0, qPrintable(saved.err));
    QSet<QString> written;
    // Each line begins with the sum, followed by a tab. A file found by its content no longer has
    // its name, so the copies are looked up by sum alone.
    QFile sums(made + QStringLiteral("/src.sums"));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    for (const QByteArray &line : sums.readAll().split('\n'))
        if (!line.isEmpty())
            written.insert(QString::fromLatin1(line.split('\t').value(0)));
    const QList<QJsonObject> copies = JsonLines(saved.out);
    QCOMPARE(copies.size(), 2);
    for (const QJsonObject &o : copies) {
        QVERIFY(o.value(QStringLiteral("saved")).toBool());
        QVERIFY2(written.contains(o.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString()),
                 qPrintable(o.value(QStringLiteral("path")).toString()));
    }

    // The first sector of each, overwritten after the scan was kept.
    QFile f(image);
    // ReadWrite opens the file without emptying it, so just the sectors written below change.
    QVERIFY(f.open(QIODevice::ReadWrite));
    for (const qint64 at : qAsConst(firstBytes)) {
        // A line without first_byte reads as 0, which would overwrite the volume's first sector
        // instead of a file.
        QVERIFY(at > 0 && f.seek(at));
        QCOMPARE(f.write(QByteArray(512, '\0')), qint64(512));
    }
    // Closing writes out what QFile still buffers; the program opens the image right afterwards.
    f.close();
    const QString changed = m_dir.filePath(QStringLiteral("saved-after-change"));
    // The kept scan still has both files from before the change, so the program learns of it just
    // when it checks what it has saved.
    const Run resumed = RunCli({QStringLiteral("recover"), QStringLiteral("--resume"), kept, QStringLiteral("--to"),
                                changed, QStringLiteral("--select"), QStringLiteral("Raw Data/*"), QStringLiteral("--json")});
    QCOMPARE(resumed.code, 1);
    for (const QJsonObject &o : JsonLines(resumed.out)) {
        QCOMPARE(o.value(QStringLiteral("saved")).toBool(true), false);
        QVERIFY2(o.value(QStringLiteral("problem")).toString().contains(QStringLiteral("not saved whole")),
                 qPrintable(o.value(QStringLiteral("problem")).toString()));
    }
    // The path is escaped, since its dots would otherwise match any character. Each of the two
    // files has to be named with its own reason.
    for (const QString &path : firstBytes.keys())
        QVERIFY2(resumed.err.contains(QRegularExpression(QRegularExpression::escape(path)
                                                         + QStringLiteral(": the saved data does not begin with the "
                                                                          "signature it was found by"))),
                 qPrintable(path + QLatin1Char('\n') + resumed.err));
    QVERIFY2(resumed.err.contains(QStringLiteral("0 of 2 files saved")), qPrintable(resumed.err));
}

// The image pages' record of a volume image: kind and file system.
void TstSalvorixCli::listsImageVolume()
{
    // An image without a partition table is listed as one volume, so a single line is expected.
    const Run r = RunCli({QStringLiteral("list"), QStringLiteral("--image"), m_fat + QStringLiteral("/save32.img"),
                          QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    const QList<QJsonObject> lines = JsonLines(r.out);
    QCOMPARE(lines.size(), 1);
    // fsstat confirms first that the fixture is FAT32, so the name asked of the program below
    // rests on an outside tool.
    const QString fsstat = RunProgram(QStringLiteral("fsstat"), {m_fat + QStringLiteral("/save32.img")});
    QVERIFY(fsstat.contains(QStringLiteral("File System Type: FAT32")));
    QCOMPARE(lines.first().value(QStringLiteral("file_system")).toString(), QStringLiteral("FAT32"));
    QCOMPARE(lines.first().value(QStringLiteral("kind")).toString(), QStringLiteral("image volume"));
    QCOMPARE(lines.first().value(QStringLiteral("encryption")).toString(), QString());
    QCOMPARE(lines.first().value(QStringLiteral("source")).toString(), m_fat + QStringLiteral("/save32.img"));
}

void TstSalvorixCli::namesWholeImageVolumes_data()
{
    QTest::addColumn<QString>("kind");
    // The name serves as the row's tag, the image's name and the name of the text file that tells
    // whether it was made. "random" is the one the test writes itself.
    for (const char *kind : {"ext4", "btrfs", "hfsplus", "exfat", "ntfs", "fat32", "random"})
        QTest::newRow(kind) << kind;
}

// A file system filling an image without a partition table is listed under
// the name blkid gives it (TYPE; a FAT's VERSION), with an ID that scan
// --volume reads; bytes without one list a region that --fs raw searches.
void TstSalvorixCli::namesWholeImageVolumes()
{
    QFETCH(QString, kind);
    const QString dir = m_dir.filePath(QStringLiteral("home"));
    // The images are made by the first row that runs; later rows find deleted.txt and go on with
    // them. Any row can thus be run alone.
    if (!QFileInfo::exists(dir + QStringLiteral("/deleted.txt"))) {
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_home_volumes.sh"), {dir}, 300000, &error), qPrintable(error));
    }
    QString image = dir + QLatin1Char('/') + kind + QStringLiteral(".img");
    if (kind == QLatin1String("random")) {
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A fixed seed gives the same mebibyte in each run, so a result on these bytes can be
        // repeated.
        QRandomGenerator r(305);
        QByteArray bytes(1 << 20, '\0');
        for (char &c : bytes)
            c = char(r.bounded(256));
        f.write(bytes);
    } else {
        // The script notes for each file system whether it could make it. Without the word "made"
        // the row is skipped, as the tool for it may not be installed.
        QFile made(dir + QLatin1Char('/') + kind + QStringLiteral(".txt"));
        if (!made.open(QIODevice::ReadOnly) || made.readAll().trimmed() != "made")
            QSKIP(qPrintable(kind + QStringLiteral(" was not made here")));
    }
    // "-p" makes blkid read the image itself and not its cache. For the random bytes it prints
    // nothing, so the expected name is empty as well.
    const QString type = RunProgram(QStringLiteral("blkid"), {"-p", "-o", "value", "-s", "TYPE", image}).trimmed();
    const QString version = RunProgram(QStringLiteral("blkid"), {"-p", "-o", "value", "-s", "VERSION", image}).trimmed();
    // For FAT, blkid's type is "vfat" for all sizes and the version says "FAT32"; "hfsplus" is
    // written "HFS+" by the program. Other types are taken as they are.
    const QString blkidName = type == QLatin1String("vfat") ? version : type == QLatin1String("hfsplus") ? QStringLiteral("HFS+") : type;
    const Run r = RunCli({QStringLiteral("list"), QStringLiteral("--image"), image, QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    const QList<QJsonObject> lines = JsonLines(r.out);
    QCOMPARE(lines.size(), 1);
    // Upper and lower case may differ between the two, as in "NTFS" and "ntfs", so both are
    // lowered.
    QCOMPARE(lines.first().value(QStringLiteral("file_system")).toString().toLower(), blkidName.toLower());
    const QString id = QString::number(lines.first().value(QStringLiteral("id")).toInt());
    // The ID comes from the listing just made: it has to be accepted by scan even though the image
    // has no partition table.
    QStringList scanArgs{QStringLiteral("scan"), image, QStringLiteral("--volume"), id, QStringLiteral("--json")};
    // blkid found no file system, so there is none to read and the region is searched for content.
    if (type.isEmpty())
        scanArgs << QStringLiteral("--fs") << QStringLiteral("raw");
    const Run scan = RunCli(scanArgs);
    QVERIFY2(scan.code == 0, qPrintable(scan.err));
    if (!type.isEmpty()) {
        QStringList paths;
        for (const QJsonObject &o : JsonLines(scan.out))
            paths << o.value(QStringLiteral("path")).toString();
        // One known file deep in the tree shows that the volume was read and not just named. Case
        // is ignored in the comparison.
        QVERIFY2(paths.contains(QStringLiteral("home/user/Desktop/notes.txt"), Qt::CaseInsensitive),
                 qPrintable(paths.join(QLatin1Char(','))));
    }
}

void TstSalvorixCli::dfxmlMatchesFiwalk_data()
{
    AddVolumeColumns();
    QTest::addColumn<QString>("command"); // scan, or recover of the .doc files
    // The recover row checks that the report holds the files chosen, where a scan's report holds
    // them all.
    QTest::newRow("FAT16 volume") << "@fat/save16.img" << -1 << qint64(0) << "scan";
    QTest::newRow("MBR disk, FAT16 volume") << "@disks/mbr.img" << 0 << qint64(2048) << "scan";
    QTest::newRow("MBR disk, ext4 volume") << "@disks/mbr.img" << 1 << qint64(34816) << "scan";
    QTest::newRow("recovered .doc files") << "@fat/save32.img" << -1 << qint64(0) << "recover";
    QTest::newRow("VDI disk, FAT16 volume") << "@disks/mbr.vdi" << -2 << qint64(2048) << "scan";
}

// The report passes xmllint against the DFXML schema of the fixtures (as
// fiwalk's own report does), and each file in it has fiwalk's size,
// allocation, byte runs and MD5.
void TstSalvorixCli::dfxmlMatchesFiwalk()
{
    QFETCH(QString, source);
    QFETCH(int, volume);
    QFETCH(qint64, offset);
    QFETCH(QString, command);
    if (!Made(source) || !QFileInfo::exists(Place(source)))
        QSKIP("the fixture script made no image here");
    const QString path = Place(source);
    volume = ResolveVolume(path, volume, offset);
    // The same number goes into both reports and the recover folder, so the rows do not meet each
    // other's files.
    const QString tag = QString::number(qHash(QString::fromUtf8(QTest::currentDataTag())));
    const QString report = m_dir.filePath(QStringLiteral("report-%1.xml").arg(tag));
    QStringList args{command, path, QStringLiteral("--dfxml"), report};
    if (command == QLatin1String("recover"))
        args << QStringLiteral("--to") << m_dir.filePath(QStringLiteral("reported-") + tag) << QStringLiteral("--select")
             << QStringLiteral("*.doc");
    const Run r = RunCli(args + VolumeOptions(volume));
    QVERIFY2(r.code == 0, qPrintable(r.err));

    const QString schema = FixtureScript(QStringLiteral("dfxml/dfxml.xsd"));
    int code = -1;
    QString err;
    // xmllint exits with 0 when the report is valid; "--noout" keeps it from printing the
    // document.
    RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, report}, &code, &err);
    QVERIFY2(code == 0, qPrintable(err));
    const QString peer = m_dir.filePath(QStringLiteral("fiwalk-%1.xml").arg(tag));
    QFile::remove(peer);
    // fiwalk reads the raw disk and reports all of its volumes, so ReadDfxml() has to pick the one
    // under test by its byte offset.
    RunProgram(QStringLiteral("fiwalk"), {QStringLiteral("-X"), peer, OracleOf(path)}, &code, &err);
    QVERIFY2(code == 0, qPrintable(err));
    // fiwalk's own report has to pass as well: if it did not, the schema or xmllint would be to
    // blame and not the program.
    RunProgram(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, peer}, &code, &err);
    QVERIFY2(code == 0, qPrintable(QStringLiteral("fiwalk's report fails the schema: ") + err));

    int volumes = 0;
    // For the ext4 volume at sector 34816 both reports are read at byte 17825792. If the program
    // wrote another offset, the first result would be empty and the name sets would differ.
    const QHash<QString, DfxmlFile> ours = ReadDfxml(report, offset * 512, &volumes);
    const QHash<QString, DfxmlFile> theirs = ReadDfxml(peer, offset * 512);
    // Just the chosen volume belongs in the program's report, even on a disk with two.
    QCOMPARE(volumes, 1);
    QVERIFY(!theirs.isEmpty());
    QSet<QString> expected;
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it)
        if (command == QLatin1String("scan") || it.key().endsWith(QLatin1String(".doc")))
            expected.insert(it.key());
    // Names first: the loop below takes fiwalk's record by name and would get an empty one for a
    // file fiwalk does not list.
    QCOMPARE(QSet<QString>(ours.keyBegin(), ours.keyEnd()), expected);
    for (auto it = ours.constBegin(); it != ours.constEnd(); ++it) {
        const DfxmlFile &mine = it.value();
        const DfxmlFile &fiwalk = theirs.value(it.key());
        QCOMPARE(mine.size, fiwalk.size);
        QCOMPARE(mine.allocated, fiwalk.allocated);
        // Empty files are let off, because they have no content whose place the two reports could
        // agree on.
        QVERIFY2(mine.runs == fiwalk.runs || mine.size == 0,
                 qPrintable(it.key() + QStringLiteral(": ") + mine.runs.join(QLatin1Char(',')) + QStringLiteral(" vs ")
                            + fiwalk.runs.join(QLatin1Char(','))));
        // fiwalk gives an empty file no digest.
        QCOMPARE(mine.md5, mine.size == 0 ? QStringLiteral("d41d8cd98f00b204e9800998ecf8427e") : fiwalk.md5);
    }
}

void TstSalvorixCli::listsTableVolumes_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("MBR") << "mbr.img";
    QTest::newRow("GPT") << "gpt.img";
}

// The volumes of a partition table, each at the first sector and of the
// length mmls gives, with the file system fsstat names there.
void TstSalvorixCli::listsTableVolumes()
{
    QFETCH(QString, image);
    // The rows give bare file names without "@disks", so the flag is asked directly and not
    // through Made().
    if (!m_disksMade)
        QSKIP("make_cli_disks.sh made no disk here");
    const QString path = m_disks + QLatin1Char('/') + image;
    const Run r = RunCli({QStringLiteral("list"), QStringLiteral("--image"), path, QStringLiteral("--json")});
    QCOMPARE(r.code, 0);
    QStringList listed, expected;
    // Each volume becomes "ID start length type". The size is given in bytes and mmls counts
    // sectors, so 16777216 bytes become 32768. Three letters are enough for the type, as the tools
    // write the rest differently.
    for (const QJsonObject &o : JsonLines(r.out))
        listed << QStringLiteral("%1 %2 %3 %4")
                      .arg(o.value(QStringLiteral("id")).toInt())
                      .arg(o.value(QStringLiteral("start_sector")).toVariant().toLongLong())
                      .arg(o.value(QStringLiteral("size")).toVariant().toLongLong() / 512)
                      .arg(o.value(QStringLiteral("file_system")).toString().left(3).toUpper());
    // The program is expected to number the volumes from 0 in the order of mmls's rows.
    int id = 0;
    for (const QString &line : RunProgram(QStringLiteral("mmls"), {path}).split(QLatin1Char('\n'))) {
        // A volume's row has an index with a colon, a slot, the first sector, the last sector and
        // the length. Rows whose slot says "Meta" or begins with a dash describe the table itself
        // or unused space, and the heading lines lack the colon or the zero in the slot.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 5 || !f.at(1).contains(QLatin1Char('0')) || f.at(1).startsWith(QLatin1String("Meta"))
            || !f.at(0).endsWith(QLatin1Char(':')) || f.at(1).startsWith(QLatin1Char('-')))
            continue;
        // Takes the text between the label and the end of its line. fsstat is asked at the sector
        // mmls gave, so both sides of the comparison come from outside the program.
        const QString fs = RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), f.at(2), path})
                               .section(QStringLiteral("File System Type: "), 1).section(QLatin1Char('\n'), 0, 0);
        expected << QStringLiteral("%1 %2 %3 %4").arg(id++).arg(f.at(2).toLongLong()).arg(f.at(4).toLongLong()).arg(fs.left(3).toUpper());
    }
    // Two rows have to remain, or the filter above has dropped a volume or let another row
    // through.
    QCOMPARE(expected.size(), 2);
    QCOMPARE(listed, expected);
}

// Ctrl-C during a scan: exit code 4, and --save-scan keeps what was found.
void TstSalvorixCli::interruptKeepsScan_data()
{
    QTest::addColumn<QString>("source"); // "@empty": a sparse image of zeros
    QTest::addColumn<qint64>("offset");  // the volume's first sector; -1: SOURCE is the volume
    QTest::addColumn<QStringList>("options");
    // With -1 the sector is unused: the image is searched as a whole and no volume is chosen.
    QTest::newRow("raw scan of an image") << "@empty" << qint64(-1) << QStringList{"--fs", "raw"};
    QTest::newRow("deep scan of a QCOW2 disk's FAT32 volume") << "@disks/big.qcow2" << qint64(2048) << QStringList{"--deep"};
}

// Stopped by SIGINT, the scan keeps what it found; a kept volume scan
// resumes from the source it names (a virtual-machine disk opened again).
void TstSalvorixCli::interruptKeepsScan()
{
    QFETCH(QString, source);
    QFETCH(qint64, offset);
    QFETCH(QStringList, options);
    QString image = Place(source);
    if (source == QLatin1String("@empty")) {
        // A size of qint64(256) << 30 is 274877906944 bytes; the cast is needed because an int
        // cannot hold it. The file has no written blocks, so it takes hardly any room on the disk.
        image = m_dir.filePath(QStringLiteral("empty.img"));
        QFile f(image);
        // Sparse: the whole-disk search reads zeros, on every core at many
        // GB/s, so the image is large enough that the scan is still running
        // when the signal comes.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(256) << 30));
    } else if (!Made(source) || !QFileInfo::exists(image)) {
        QSKIP("the fixture script made no image here");
    }
    if (offset >= 0) {
        // -2 makes ResolveVolume() find the ID from the sector. Here it has to succeed: without
        // --volume the program would refuse the disk and there would be no scan to stop.
        const int volume = ResolveVolume(image, -2, offset);
        QVERIFY(volume >= 0);
        options += VolumeOptions(volume);
    }
    const QString kept = m_dir.filePath(QStringLiteral("stopped-%1.scan").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    QFile::remove(kept);
    QProcess p;
    // The program gets no terminal and no open pipe to read from, so it cannot wait for input.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(Cli(), QStringList{QStringLiteral("scan"), image, QStringLiteral("--save-scan"), kept} + options);
    QVERIFY(p.waitForStarted(-1));
    QByteArray err;
    // The first progress line: the scan runs.
    while (!err.contains("scan: 0%") && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        // Output is added up because the line looked for may arrive in two pieces.
        err += p.readAllStandardError();
    }
    QVERIFY2(err.contains("scan: 0%"), err.constData());
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(-1));
    err += p.readAllStandardError();
    // NormalExit says that the program ended by itself. Had the signal killed it, this would be
    // CrashExit and the exit code would mean nothing.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 4);
    QVERIFY2(err.contains("stopped"), err.constData());
    // The scan stopped early still has to leave a file with something in it.
    QVERIFY2(QFileInfo(kept).size() > 0, err.constData());
    // A content search stopped before its first find keeps no entry to go on from.
    if (offset < 0)
        return;
    // Just the resume's success and the source it names are checked, as what was found by the time
    // of the signal differs from run to run.
    const Run resumed = RunCli({QStringLiteral("scan"), QStringLiteral("--resume"), kept, QStringLiteral("--json")});
    QVERIFY2(resumed.code == 0, qPrintable(resumed.err));
    QVERIFY2(resumed.err.contains(QStringLiteral("resumed (source %1)").arg(QFileInfo(image).absoluteFilePath())),
             qPrintable(resumed.err));
}

// A kept scan whose source is gone: exit code 3 with the missing source named.
void TstSalvorixCli::resumeWithoutItsSource()
{
    // A copy is scanned because the source has to vanish, and save16.img is needed by other tests.
    const QString copy = m_dir.filePath(QStringLiteral("moved16.img"));
    const QString kept = m_dir.filePath(QStringLiteral("moved.scan"));
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_fat + QStringLiteral("/save16.img"), copy));
    const Run saving = RunCli({QStringLiteral("scan"), copy, QStringLiteral("--save-scan"), kept});
    QVERIFY2(saving.code == 0, qPrintable(saving.err));
    // Removed after the scan was kept, so the kept file is sound and the one thing wrong is its
    // source.
    QVERIFY(QFile::remove(copy));
    const Run gone = RunCli({QStringLiteral("recover"), QStringLiteral("--resume"), kept, QStringLiteral("--to"),
                             m_dir.filePath(QStringLiteral("x"))});
    QCOMPARE(gone.code, 3);
    QVERIFY2(gone.err.contains(QStringLiteral("its source is missing")), qPrintable(gone.err));
    QVERIFY(gone.out.isEmpty());
    // The destination must not be created before the source has been found.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("x"))));
}

// On a terminal the bar is redrawn in place; piped, plain lines.
void TstSalvorixCli::progressOnTerminalAndPipe()
{
    const QString image = m_fat + QStringLiteral("/save32.img");
    // QProcess connects standard error to a pipe, which is how the program tells that it is not
    // drawing on a terminal.
    QProcess piped;
    piped.setStandardInputFile(QProcess::nullDevice());
    piped.start(Cli(), {QStringLiteral("scan"), image, QStringLiteral("--deep")});
    QVERIFY(piped.waitForFinished(-1));
    const QByteArray plain = piped.readAllStandardError();
    QCOMPARE(piped.exitCode(), 0);
    QVERIFY2(plain.contains("scan: 100%"), plain.constData());
    // A carriage return would mean that the bar was redrawn, which in a log file leaves one long
    // unreadable line.
    QVERIFY(!plain.contains('\r'));

    // Standard output goes to /dev/null, so what script records is standard error alone. The
    // quotes keep paths with spaces in one piece.
    const QString command = QStringLiteral("'%1' scan '%2' --deep >/dev/null").arg(Cli(), image);
    int code = -1;
    QString err;
    // script runs the command on a pseudo-terminal. "-e" passes on the command's exit code, "-q"
    // leaves out script's own messages, and the record itself goes to /dev/null as the output is
    // read from here.
    const QString terminal = RunProgram(QStringLiteral("script"),
                                        {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"), command,
                                         QStringLiteral("/dev/null")},
                                        &code, &err);
    QCOMPARE(code, 0);
    QVERIFY2(terminal.contains(QLatin1Char('\r')) && terminal.contains(QStringLiteral("100%"))
                 && terminal.contains(QStringLiteral("MiB/s")) && terminal.contains(QStringLiteral("left")),
             qPrintable(terminal));
    // "scan: 100%" is the wording of the plain lines, so it must not appear beside the bar.
    QVERIFY(!terminal.contains(QStringLiteral("scan: 100%")));
}

void TstSalvorixCli::secrets_data()
{
    QTest::addColumn<QStringList>("options");
    // A row gives either a line number, and the password is read from the fixture's file, or -1
    // and the bytes to send.
    QTest::addColumn<int>("stdinLine"); // of passwords.txt written on the input; -1 none
    QTest::addColumn<QByteArray>("typed"); // else this
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("first password on fd 0") << QStringList{"--password-fd", "0"} << 0 << QByteArray() << 0 << "";
    QTest::newRow("second password on fd 0, no line end")
        << QStringList{"--password-fd", "0"} << 1 << QByteArray() << 0 << "";
    QTest::newRow("wrong password") << QStringList{"--password-fd", "0"} << -1 << QByteArray("nope\n") << 3
                                    << "could not be opened";
    QTest::newRow("nothing on the descriptor") << QStringList{"--password-fd", "0"} << -1 << QByteArray() << 2
                                               << "no password could be read";
    QTest::newRow("literal refused") << QStringList{"--password=first secret"} << -1 << QByteArray() << 2
                                     << "visible to every user";
    // The same option as in the row before, which is refused there; here the extra flag has to let
    // it through.
    QTest::newRow("literal with --insecure") << QStringList{"--password=first secret", "--insecure"} << -1
                                             << QByteArray() << 0 << "";
    QTest::newRow("two ways") << QStringList{"--password", "--password-fd", "0"} << -1 << QByteArray() << 2
                              << "one way only";
}

// An encrypted APFS volume opens with the password from a descriptor (or,
// insecurely, the command line) and lists what the plain copy lists; the
// secret never shows in the output.
void TstSalvorixCli::secrets()
{
    QFETCH(QStringList, options);
    QFETCH(int, stdinLine);
    QFETCH(QByteArray, typed);
    QFETCH(int, code);
    QFETCH(QString, sentence);
    if (!m_apfsMade)
        QSKIP("make_apfs_encrypted.sh made no container here");
    if (stdinLine >= 0) {
        // The passwords are read from the fixture, so the script can change them without a change
        // here. The size is checked because at() needs a valid index.
        const QList<QByteArray> passwords = FileBytes(m_apfs + QStringLiteral("/passwords.txt")).split('\n');
        QVERIFY(passwords.size() > stdinLine);
        typed = passwords.at(stdinLine) + (stdinLine == 0 ? "\n" : "");
    }
    QProcess p;
    // Started directly, since RunCli() has no way to write to the program's input.
    p.start(Cli(), QStringList{QStringLiteral("scan"), m_apfs + QStringLiteral("/encrypted.raw")} + options);
    QVERIFY(p.waitForStarted(-1));
    p.write(typed);
    // Closing the input marks its end. The password without a line end and the row that sends
    // nothing depend on it, as the program could not know otherwise that no more is coming.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(-1));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), code);
    QVERIFY2(err.contains(sentence), qPrintable(err));
    // Checked before the return for refusals, so the messages that turn a password down are
    // covered too.
    QVERIFY(!(out + err).contains(QStringLiteral("first secret")));
    if (code != 0)
        return;
    const Run plain = RunCli({QStringLiteral("scan"), m_apfs + QStringLiteral("/apfs.raw")});
    QCOMPARE(plain.code, 0);
    // Unlocked or plain, the table has to be the same text, heading included.
    QCOMPARE(out, plain.out);
    // Each path listed is one fls lists of the plain container.
    const QString fls = QString::fromUtf8(FileBytes(m_apfs + QStringLiteral("/fls.txt")));
    // The first line is the table's heading and names no file.
    const QStringList rows = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1);
    QVERIFY(rows.size() >= 5);
    for (const QString &row : rows) {
        // The path is the last word of a row, which holds as long as the fixture's names contain
        // no spaces. The table ends a folder with a slash and fls does not, so it is cut off.
        QString path = row.section(QLatin1Char(' '), -1);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // The tab before and the line end after the path make it match a whole name: "a.txt" is
        // not found inside "data.txt".
        QVERIFY2(fls.contains(QStringLiteral(":\t") + path + QLatin1Char('\n')), qPrintable(path));
    }
}

// A disc image: each of its volumes (ISO 9660, Rock Ridge, Joliet names) is
// a node below "Session 1/Track 1"; the Rock Ridge names isoinfo lists are
// there with their sizes, and every saved file has the bytes xorriso put on
// the disc.
void TstSalvorixCli::discMatchesIsoinfo()
{
    const QString disc = m_disks + QStringLiteral("/disc.iso");
    if (!QFileInfo::exists(disc))
        QSKIP("make_cli_disks.sh made no disc here");
    const QString dest = m_dir.filePath(QStringLiteral("disc-out"));
    const Run r = RunCli({QStringLiteral("recover"), disc, QStringLiteral("--to"), dest, QStringLiteral("--hash"),
                          QStringLiteral("sha256"), QStringLiteral("--json")});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Kept by file name without the folders, because the same file occurs under several volumes of
    // the disc and isoinfo names it once.
    QHash<QString, qint64> sizes;
    int saved = 0;
    for (const QJsonObject &o : JsonLines(r.out)) {
        const QString path = o.value(QStringLiteral("path")).toString();
        // Each path has to begin with session, track and the volume's name, so files of different
        // volumes stay apart.
        QVERIFY2(path.startsWith(QLatin1String("Session 1/Track 1/CLIDISC/")), qPrintable(path));
        const QString name = path.section(QLatin1Char('/'), -1);
        sizes.insert(name, o.value(QStringLiteral("size")).toVariant().toLongLong());
        // An ISO 9660 name is the upper-case form of the file's.
        const QString original = m_disks + QStringLiteral("/src/") + name.toLower();
        QVERIFY2(o.value(QStringLiteral("saved")).toBool(), qPrintable(path));
        // sha256sum reads the file that went onto the disc, so the sum shows the content came
        // through, whichever of the name trees the entry is from.
        QCOMPARE(o.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString(),
                 RunProgram(QStringLiteral("sha256sum"), {original}).section(QLatin1Char(' '), 0, 0));
        QCOMPARE(QFileInfo(o.value(QStringLiteral("saved_as")).toString()).size(), QFileInfo(original).size());
        ++saved;
    }
    // "-R" asks isoinfo for the Rock Ridge names and "-f" for one path on each line.
    const QStringList listed = RunProgram(QStringLiteral("isoinfo"), {QStringLiteral("-R"), QStringLiteral("-f"),
                                                                      QStringLiteral("-i"), disc})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(listed.size() >= 10);
    for (const QString &line : listed) {
        // The paths begin with a slash, which the names collected above do not have.
        const QString name = line.mid(1);
        QVERIFY2(sizes.contains(name), qPrintable(name));
        QCOMPARE(sizes.value(name), QFileInfo(m_disks + QStringLiteral("/src/") + name).size());
    }
    // A file is saved once for each set of names it appears in, so 10 files listed need at least
    // 20 copies. Fewer would mean that a volume of the disc was left out.
    QVERIFY(saved >= 2 * listed.size());
}

void TstSalvorixCli::raidSetMatchesFls_data()
{
    QTest::addColumn<QStringList>("members"); // "m0" .. "m2" or "missing"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("three members") << QStringList{"m0", "m1", "m2"} << 0 << "";
    QTest::newRow("the second member missing") << QStringList{"m0", "missing", "m2"} << 0 << "";
    // RAID 5 holds one member's worth of parity, so one lost member can be worked out from the
    // others and two cannot.
    QTest::newRow("two members missing") << QStringList{"m0", "missing", "missing"} << 3 << "at most 1 missing";
}

// The FAT volume of a RAID 5 set striped from the MBR disk (whole, and
// rebuilt from parity without one member) lists what fls lists of the
// disk's volume, and its files are saved with icat's bytes.
void TstSalvorixCli::raidSetMatchesFls()
{
    QFETCH(QStringList, members);
    QFETCH(int, code);
    QFETCH(QString, sentence);
    const QString prefix = m_disks + QStringLiteral("/raid/raid5_n3_o0_");
    if (!QFileInfo::exists(prefix + QStringLiteral("m0.img")))
        QSKIP("make_cli_disks.sh made no RAID set here");
    QStringList raid{QStringLiteral("--raid"), QStringLiteral("5,32,0,1")};
    // "missing" is passed on as the word itself in the member's place. The place has to be kept,
    // because the order of the members decides how the stripes are joined.
    for (const QString &m : members)
        raid << QStringLiteral("--member") << (m == QLatin1String("missing") ? m : prefix + m + QStringLiteral(".img"));
    // Stays -1 if the set does not open. The recover run then goes without --volume, and that is
    // the run whose refusal the last row checks.
    int volume = -1;
    for (const QJsonObject &o : JsonLines(RunCli(QStringList{QStringLiteral("list"), QStringLiteral("--json")} + raid).out))
        if (o.value(QStringLiteral("start_sector")).toVariant().toLongLong() == 2048)
            volume = o.value(QStringLiteral("id")).toInt();
    const QString dest = m_dir.filePath(QStringLiteral("raid-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    const Run r = RunCli(QStringList{QStringLiteral("recover"), QStringLiteral("--to"), dest, QStringLiteral("--hash"),
                                     QStringLiteral("sha256"), QStringLiteral("--json")}
                         + raid + (volume >= 0 ? VolumeOptions(volume) : QStringList()));
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(sentence), qPrintable(r.err));
    if (code != 0)
        return;
    // Asked just now, since the row that expects a refusal has no volume to find.
    QVERIFY(volume >= 0);
    // The set was striped from this disk, so fls and icat read it directly and need to know
    // nothing of RAID.
    const QString disk = m_disks + QStringLiteral("/mbr.img");
    QHash<QString, QString> digests;
    // Sums by path, taken from the recover run. The listing compared below comes from a separate
    // scan run, so both commands are tried on the set.
    for (const QJsonObject &o : JsonLines(r.out))
        digests.insert(o.value(QStringLiteral("path")).toString(),
                       o.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString());
    QStringList listed, expected;
    for (const QJsonObject &o : JsonLines(RunCli(QStringList{QStringLiteral("scan"), QStringLiteral("--json")} + raid
                                                 + VolumeOptions(volume)).out))
        listed << Comparable(o.value(QStringLiteral("kind")).toString() == QLatin1String("folder"),
                             o.value(QStringLiteral("state")).toString() == QLatin1String("deleted"),
                             o.value(QStringLiteral("size")).toVariant().toLongLong(),
                             o.value(QStringLiteral("path")).toString());
    int compared = 0;
    for (const FlsEntry &e : FlsTree(disk, 2048)) {
        expected << Comparable(e.folder, e.deleted, e.size, e.path);
        // Deleted files are compared in the listing but not by content.
        if (e.folder || e.deleted)
            continue;
        QCOMPARE(digests.value(e.path).toLatin1(),
                 Digest(RunProgramBytes(QStringLiteral("icat"), {QStringLiteral("-o"), QStringLiteral("2048"), disk, e.inode})));
        ++compared;
    }
    listed.sort();
    expected.sort();
    QCOMPARE(listed, expected);
    // At least ten files of content are asked for, because data rebuilt from parity can be right
    // in one stripe and wrong in another.
    QVERIFY(compared >= 10);
}

void TstSalvorixCli::bitLocker_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("options"); // "@b" stands for the fixture folder
    // Written to the program's input in each row; an empty value means that the input ends at
    // once.
    QTest::addColumn<QByteArray>("typed");    // on file descriptor 0
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("sentence");
    const QByteArray password("Fixture-Passw0rd\n");
    const QByteArray recovery("111111-222222-333333-444444-555555-666666-077077-088088\n");
    QTest::newRow("password on fd 0 (XTS)") << "xts128.img" << QStringList{"--password-fd", "0"} << password << 0 << "";
    QTest::newRow("recovery password on fd 0 (CBC)")
        << "cbc128.img" << QStringList{"--recovery-password", "--password-fd", "0"} << recovery << 0 << "";
    QTest::newRow("startup key file") << "d128.img" << QStringList{"--key-file", "@b/d128.img.BEK"} << QByteArray() << 0
                                      << "";
    // Here the BitLocker volume is a partition, so the options carry a volume besides the secret.
    QTest::newRow("password on fd 0, a disk's partition") << "disk.img" << QStringList{"--password-fd", "0", "--volume", "0"}
                                                        << password << 0 << "";
    QTest::newRow("a disk's partition, wrong password") << "disk.img" << QStringList{"--password-fd", "0", "--volume", "0"}
                                                       << QByteArray("nope\n") << 3 << "does not unlock";
    // A volume with a clear key holds what is needed to open it, so no secret is given and success
    // is expected.
    QTest::newRow("clear key, no secret") << "clear.img" << QStringList() << QByteArray() << 0 << "";
    // A secret that is not given is a fault of the call (2); one that does not fit is a source
    // that cannot be opened (3), as the next row shows.
    QTest::newRow("no secret") << "xts128.img" << QStringList() << QByteArray() << 2 << "is a BitLocker volume: give";
    QTest::newRow("wrong password") << "xts128.img" << QStringList{"--password-fd", "0"} << QByteArray("nope\n") << 3
                                    << "does not unlock";
    QTest::newRow("the password as a recovery password")
        << "xts128.img" << QStringList{"--recovery-password", "--password-fd", "0"} << password << 3 << "The recovery password is mistyped";
    // The line end is cut off, since this value goes on the command line and not through the
    // descriptor.
    QTest::newRow("recovery password on the command line")
        << "xts128.img" << QStringList{QStringLiteral("--recovery-password=") + QString::fromLatin1(recovery.trimmed())}
        << QByteArray() << 2 << "visible to every user";
    QTest::newRow("key file and password") << "d128.img" << QStringList{"--key-file", "@b/d128.img.BEK", "--password"}
                                           << QByteArray() << 2 << "one way only";
}

// A BitLocker volume unlocked by each kind of secret lists what fls lists
// of the plain volume inside, and its files are saved with the bytes the
// fixture encrypted; the secret never shows.
void TstSalvorixCli::bitLocker()
{
    QFETCH(QString, image);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, typed);
    QFETCH(int, code);
    QFETCH(QString, sentence);
    if (!m_bitLockerMade)
        QSKIP("make_bitlocker_volumes.sh made no volumes here");
    // Works on the row's copy of the options, so the path of the key file is filled in before the
    // program starts.
    for (QString &o : options)
        o.replace(QLatin1String("@b"), m_bitLocker);
    const QString dest = m_dir.filePath(QStringLiteral("unlocked-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    QProcess p;
    p.start(Cli(), QStringList{QStringLiteral("recover"), m_bitLocker + QLatin1Char('/') + image, QStringLiteral("--to"),
                               dest, QStringLiteral("--hash"), QStringLiteral("sha256"), QStringLiteral("--json")}
                       + options);
    QVERIFY(p.waitForStarted(-1));
    p.write(typed);
    // Ends the input for the rows that send nothing, so a program that reads it gets an end and
    // does not wait.
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(-1));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), code);
    QVERIFY2(err.contains(sentence), qPrintable(err));
    // Both streams are searched for the password and for the end of the recovery password, in the
    // refused rows as well.
    QVERIFY(!(out + err).contains(QStringLiteral("Fixture-Passw0rd")) && !(out + err).contains(QStringLiteral("077077-088088")));
    if (code != 0) {
        // A volume that stays locked must yield neither lines nor a destination folder.
        QVERIFY(out.isEmpty() && !QFileInfo::exists(dest));
        return;
    }
    QStringList saved, expected;
    for (const QJsonObject &o : JsonLines(out)) {
        QVERIFY(o.value(QStringLiteral("saved")).toBool());
        const QString name = o.value(QStringLiteral("path")).toString();
        saved << name;
        // The fixture keeps the files as they were before encryption, under the same paths as in
        // the volume.
        const QString original = m_bitLocker + QStringLiteral("/files/") + name;
        QCOMPARE(o.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString(),
                 RunProgram(QStringLiteral("sha256sum"), {original}).section(QLatin1Char(' '), 0, 0));
    }
    // d128.img was made around another plain volume than the rest; the disk's partition is
    // compared with ntfs.plain too.
    const QString plain = m_bitLocker + (image == QLatin1String("d128.img") ? QStringLiteral("/ntfs16.plain") : QStringLiteral("/ntfs.plain"));
    // fls cannot read the encrypted volume, so it lists the plain one. Folders are left out
    // because recover prints lines for files.
    for (const FlsEntry &e : FlsTree(plain))
        if (!e.folder)
            expected << e.path;
    saved.sort();
    expected.sort();
    // An empty list from fls would otherwise match a program that saved nothing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(saved, expected);
}

void TstSalvorixCli::recoverMatchesSums_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("sums");   // sha256sum lines of the files the fixture wrote
    // An empty prefix leaves the path as it is, since mid(0) cuts nothing. "*" is for the discs,
    // whose paths begin with folders that are not in the sums file.
    QTest::addColumn<QString>("prefix"); // of the program's paths; "*": compared by file name
    QTest::newRow("BTRFS") << "@btrfs/plain.img" << "@btrfs/src.sums" << "";
    QTest::newRow("UDF disc") << "@udf/dvd201.iso" << "@udf/src.sha256" << "*";
    QTest::newRow("UDF disc (1.02)") << "@udf/hd102.iso" << "@udf/src.sha256" << "*";
}

// File systems fls does not read: the regular files listed are those the
// fixture wrote, and each is saved with their sha256sum (the one printed
// and the one of the copy).
void TstSalvorixCli::recoverMatchesSums()
{
    QFETCH(QString, source);
    QFETCH(QString, sums);
    QFETCH(QString, prefix);
    if (!Made(source) || !QFileInfo::exists(Place(source)))
        QSKIP("the fixture script made no image here");
    // From path to sum. A line has the sum, two spaces and the path; section() from the second
    // field on keeps a path whole even if it has two spaces in it.
    QHash<QString, QString> expected;
    for (const QString &line : QString::fromUtf8(FileBytes(Place(sums))).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        expected.insert(line.section(QStringLiteral("  "), 1), line.section(QLatin1Char(' '), 0, 0));
    // Also catches a sums file that could not be read, which would give no entries at all.
    QVERIFY(expected.size() >= 10);
    const QString dest = m_dir.filePath(QStringLiteral("sums-%1").arg(qHash(QString::fromUtf8(QTest::currentDataTag()))));
    const Run r = RunCli({QStringLiteral("recover"), Place(source), QStringLiteral("--to"), dest, QStringLiteral("--hash"),
                          QStringLiteral("sha256"), QStringLiteral("--json")});
    // The savers never write a Finder record (".DS_Store"): listed as unsaved, exit code 1.
    bool finderRecord = false;
    // erase() returns the entry after the removed one, so the loop steps on by itself in the other
    // branch alone; doing both would skip an entry.
    for (auto it = expected.begin(); it != expected.end();)
        if (it.key().endsWith(QLatin1String(".DS_Store"))) {
            it = expected.erase(it);
            finderRecord = true;
        } else {
            ++it;
        }
    // One file left unsaved is enough for exit code 1, so the code expected depends on whether the
    // fixture has such a record.
    QVERIFY2(r.code == (finderRecord ? 1 : 0), qPrintable(r.err));
    QHash<QString, QString> saved;
    for (const QJsonObject &o : JsonLines(r.out)) {
        QString path = o.value(QStringLiteral("path")).toString();
        path = prefix == QLatin1String("*") ? path.section(QLatin1Char('/'), -1) : path.mid(prefix.size());
        const QString copy = o.value(QStringLiteral("saved_as")).toString();
        // The record may be listed, but as unsaved; toBool(true) makes a line without the field
        // fail. It was taken out of the expected files above, so it must not enter the saved ones
        // either.
        if (path.endsWith(QLatin1String(".DS_Store"))) {
            QVERIFY(!o.value(QStringLiteral("saved")).toBool(true));
            continue;
        }
        QVERIFY2(o.value(QStringLiteral("saved")).toBool(), qPrintable(path));
        // The printed sum is held against the bytes on disk first, and those against the fixture's
        // sum at the end, so the three have to agree.
        QCOMPARE(o.value(QStringLiteral("hashes")).toObject().value(QStringLiteral("sha256")).toString().toLatin1(),
                 Digest(FileBytes(copy)));
        // Cut down to its file name, a path could meet another one, and insert() would replace the
        // first without a word.
        QVERIFY2(!saved.contains(path), qPrintable(path));
        saved.insert(path, QString::fromLatin1(Digest(FileBytes(copy))));
    }
    QStringList names = saved.keys(), wrote = expected.keys();
    names.sort();
    wrote.sort();
    // Equal name lists show that nothing is lacking and nothing was added; the sums are compared
    // afterwards, when each key is known to be in both.
    QCOMPARE(names, wrote);
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QCOMPARE(saved.value(it.key()), it.value());
}

// The tests start other programs and open no window, so a QCoreApplication is enough and no
// display is needed. The .moc include belongs to the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TstSalvorixCli)
#include "tst_salvorix_cli.moc"
