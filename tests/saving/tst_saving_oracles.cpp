// Every fixture volume the suite makes, saved through the tool's quick-scan
// road (bench/scan_image --save: the engine calls salvorix-cli makes) and
// held against the outside reader of its kind (tests/fixtures/
// oracle_files.py: The Sleuth Kit, hfsutils, btrfs restore, isoinfo,
// udfclient, or the files the fixture wrote where the reader cannot read
// what this kernel wrote): every live file the reader gives is listed at its
// path with its size and saved with its sha256, every deleted file The
// Sleuth Kit recovers whole is saved under its name with its bytes, no live
// file is listed that the reader does not give, and "larger than its data"
// names exactly the files a fixture damaged on purpose. A row names each
// file that differs. A difference that is a known fault still being mended
// is an expected failure of its own, named with the fault.
#include "FileBytes.h"
#include "FixtureRun.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file a row knows to differ: its path as the oracle gives it, and why.
struct Known
{
    const char *path;
    const char *reason;
};

struct Volume
{
    const char *tag;
    const char *script; // tests/fixtures/<script> DIR [scriptArgs...]
    QStringList scriptArgs;
    const char *image; // below the fixture's folder
    const char *fs;    // scan_image --fs
    // oracle_files.py's arguments: "{image}" is the image, "{dir}" the
    // fixture's folder.
    QStringList oracle;
    // Where the oracle's root lies in the listing (a disc's volume folder,
    // a NAS volume's subvolumes).
    const char *prefix;
    // The files listed as larger than their data (damaged so on purpose).
    QStringList beyond;
    // Differences of the oracle's, not the reader's: left out, with why.
    QList<Known> excused;
    // Faults of the reader being mended elsewhere: each an expected failure.
    QList<Known> faults;
};

// A deleted FAT entry without a long name has lost its first character:
// The Sleuth Kit shows it as "_", the reader as "X".
bool SameDeletedName(const QString &listed, const QString &oracle)
{
    if (listed == oracle)
        return true;
    return oracle.startsWith(QLatin1Char('_')) && listed.startsWith(QLatin1Char('X')) && listed.mid(1) == oracle.mid(1);
}

const QList<Volume> &Volumes()
{
    static const QList<Volume> volumes = {
        {"FAT12", "make_fat.sh", {}, "save12.img", "fat", {"tsk", "{image}"}, "", {}, {}, {}},
        {"FAT16", "make_fat.sh", {}, "save16.img", "fat", {"tsk", "{image}"}, "", {}, {}, {}},
        {"FAT32", "make_fat.sh", {}, "save32.img", "fat", {"tsk", "{image}"}, "", {}, {}, {}},
        {"FAT16, deleted fragmented file", "make_fat.sh", {}, "fragdel16.img", "fat", {"tsk", "{image}"}, "", {}, {},
         {}},
        {"FAT32, chain wrapping to the volume's start", "make_fat_wrapped.sh", {}, "wrap32.img", "fat",
         {"tsk", "{image}"}, "", {}, {}, {}},
        {"FAT16, chain wrapping to the volume's start", "make_fat_wrapped.sh", {}, "wrap16.img", "fat",
         {"tsk", "{image}"}, "", {}, {}, {}},
        {"exFAT", "make_exfat_fixture.sh", {}, "exfat.img", "exfat", {"tsk", "{image}"}, "", {}, {}, {}},
        {"exFAT, deleted fragmented files", "make_exfat_deleted_fragments.sh", {}, "frag.img", "exfat",
         {"tsk", "{image}"}, "", {}, {}, {}},
        {"exFAT, deleted fragmented files, their FAT entries zeroed", "make_exfat_deleted_fragments.sh", {},
         "zeroed.img", "exfat", {"tsk", "{image}"}, "", {}, {}, {}},
        {"NTFS", "make_ntfs_fixture.sh", {}, "ntfs.img", "ntfs", {"tsk", "{image}"}, "", {}, {}, {}},
        {"NTFS, fragmented file", "make_ntfs_fragmented.sh", {"32", "16", "4096"}, "ntfs.img", "ntfs",
         {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext2", "make_ext.sh", {}, "ext2.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext3", "make_ext.sh", {}, "ext3_4k.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, 1 KiB blocks", "make_ext.sh", {}, "ext4_1k.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, inline data", "make_ext.sh", {}, "ext4_inline.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, block maps", "make_ext.sh", {}, "ext4_noext.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, 512-byte inodes", "make_ext.sh", {}, "ext4_512.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, 64 KiB blocks", "make_ext.sh", {}, "ext4_64k.img", "ext", {"tsk", "{image}"}, "", {}, {}, {}},
        {"ext4, two-level hashed folder", "make_ext.sh", {}, "htree2.img", "ext", {"tsk", "{image}"}, "", {}, {},
         {}},
        // debugfs "sif" gave small.txt and big.bin sizes far past the volume.
        {"ext2, sizes past the data", "make_ext_sizes.sh", {}, "ext2.img", "ext", {"tsk", "{image}"}, "",
         {"small.txt", "big.bin"}, {}, {}},
        {"ext3, sizes past the data", "make_ext_sizes.sh", {}, "ext3.img", "ext", {"tsk", "{image}"}, "",
         {"small.txt", "big.bin"}, {}, {}},
        {"ext4, sizes past the data", "make_ext_sizes.sh", {}, "ext4.img", "ext", {"tsk", "{image}"}, "",
         {"small.txt", "big.bin"}, {}, {}},
        {"ext2, removed by debugfs", "make_ext_deleted.sh", {}, "ext2_dbg.img", "ext", {"tsk", "{image}"}, "", {},
         {{"docs/cleared.txt", "its block pointers were cleared: The Sleuth Kit reads the unmapped size as zeros"}},
         {}},
        {"ext3, removed by debugfs", "make_ext_deleted.sh", {}, "ext3_dbg.img", "ext", {"tsk", "{image}"}, "", {},
         {{"docs/cleared.txt", "its block pointers were cleared: The Sleuth Kit reads the unmapped size as zeros"}},
         {}},
        {"ext4, removed by debugfs", "make_ext_deleted.sh", {}, "ext4_dbg.img", "ext", {"tsk", "{image}"}, "", {},
         {{"docs/cleared.txt", "its extent count was cleared: The Sleuth Kit reads the unmapped size as zeros"}},
         {}},
        {"ext2, removed by the kernel", "make_ext_deleted.sh", {}, "ext2_krn.img", "ext", {"tsk", "{image}"}, "",
         {}, {}, {}},
        {"ext3, removed by the kernel", "make_ext_deleted.sh", {}, "ext3_krn.img", "ext", {"tsk", "{image}"}, "",
         {}, {}, {}},
        {"ext4, removed by the kernel", "make_ext_deleted.sh", {}, "ext4_krn.img", "ext", {"tsk", "{image}"}, "",
         {}, {}, {}},
        {"HFS+, xorriso", "make_hfs_forks.sh", {}, "h.img", "hfs", {"tsk", "{image}", "-f", "hfs"}, "", {}, {}, {}},
        {"HFSX, xorriso", "make_hfs_forks.sh", {}, "hx.img", "hfs", {"tsk", "{image}", "-f", "hfs"}, "", {}, {}, {}},
        {"HFS+, macOS", "make_hfs_forks.sh", {}, "hfsplus.raw", "hfs", {"tsk", "{image}", "-f", "hfs"}, "", {}, {},
         {}},
        {"HFS+, extents in the overflow tree", "make_hfs_forks.sh", {}, "overflow2.raw", "hfs",
         {"tsk", "{image}", "-f", "hfs"}, "", {}, {}, {}},
        {"HFS+, resource fork in the overflow tree", "make_hfs_forks.sh", {}, "rsrc_overflow.raw", "hfs",
         {"tsk", "{image}", "-f", "hfs"}, "", {}, {}, {}},
        // The hidden folder of the links' file: fls shows its name, four NULs
        // ahead of "HFS+ Private Data", as "^^^^", the reader names it by its
        // catalog id. The links themselves are compared.
        {"HFS+, hard links", "make_hfs_forks.sh", {}, "links.raw", "hfs", {"tsk", "{image}", "-f", "hfs"}, "", {},
         {{"^^^^HFS+ Private Data/iNode20", "the links' file in the hidden folder, which the reader names 16"},
          {"16/iNode20", "the links' file in the hidden folder, which fls names ^^^^HFS+ Private Data"}},
         {}},
        {"HFS, hformat", "make_hfs_forks.sh", {}, "classic.img", "hfs", {"hfs", "{image}"}, "", {}, {}, {}},
        {"HFS, fragmented file", "make_hfs_forks.sh", {}, "frag.img", "hfs", {"hfs", "{image}"}, "", {}, {}, {}},
        {"HFS, resource forks", "make_hfs_forks.sh", {}, "forks_classic.img", "hfs", {"hfs", "{image}"}, "", {},
         {}, {}},
        {"BTRFS, mkfs.btrfs --rootdir", "make_btrfs.sh", {}, "plain.img", "btrfs",
         {"btrfs", "{image}", "{dir}/src"}, "", {}, {}, {}},
        {"BTRFS, inode numbers past 2^32", "make_btrfs.sh", {}, "highids.img", "btrfs",
         {"btrfs", "{image}", "{dir}/src"}, "", {}, {}, {}},
        // btrfs restore -r of the shared subvolume (or the files written,
        // where it cannot read them), kept by the fixture.
        {"BTRFS, Synology subvolumes", "make_btrfs.sh", {}, "syno.img", "btrfs", {"tree", "{dir}/syno.files"},
         "syno/share1/", {}, {}, {}},
        {"BTRFS, Asustor subvolume", "make_btrfs.sh", {}, "asus.img", "btrfs", {"tree", "{dir}/asus.files"},
         "share1/", {}, {}, {}},
        {"APFS, macOS", "make_apfs.sh", {}, "apfs.raw", "apfs", {"tsk", "{image}", "-P", "apfs", "-B", "107"}, "",
         {}, {}, {}},
        // A fragmented file whose later pieces lie before its first one.
        {"NTFS, a run before the first", "make_backward_extents.sh", {}, "ntfs.img", "ntfs", {"tsk", "{image}"}, "",
         {}, {}, {}},
        {"ext4, an extent before the first", "make_backward_extents.sh", {}, "ext4.img", "ext", {"tsk", "{image}"},
         "", {}, {}, {}},
        {"ext2, block pointers out of order", "make_backward_extents.sh", {}, "ext2.img", "ext",
         {"tsk", "{image}"}, "", {}, {}, {}},
        {"HFS+, extents from the last block down", "make_backward_extents.sh", {}, "hfsplus.raw", "hfs",
         {"tsk", "{image}", "-f", "hfs"}, "", {}, {}, {}},
        {"BTRFS, a shared extent in the other order", "make_backward_extents.sh", {}, "btrfs.img", "btrfs",
         {"btrfs", "{image}", "{dir}/src/btrfs"}, "", {}, {}, {}},
        {"ISO 9660, Rock Ridge, xorriso", "make_optical_fixtures.sh", {}, "deep_xorriso.iso", "optical",
         {"iso", "{image}"}, "Session 1/Track 1/DEEPXOR/", {}, {}, {}},
        {"ISO 9660, Rock Ridge, genisoimage", "make_optical_fixtures.sh", {}, "deep_geniso.iso", "optical",
         {"iso", "{image}"}, "Session 1/Track 1/DEEPGEN/", {}, {}, {}},
        {"ISO 9660, plain", "make_optical_fixtures.sh", {}, "plain.iso", "optical", {"iso", "{image}"},
         "Session 1/Track 1/PLAINISO/", {}, {}, {}},
        {"ISO 9660:1999", "make_optical_fixtures.sh", {}, "iso1999.iso", "optical", {"iso", "{image}"},
         "Session 1/Track 1/NINETY/", {}, {}, {}},
        {"UDF 2.01", "make_udf_fixtures.sh", {}, "dvd201.iso", "optical", {"udf", "{image}"},
         "Session 1/Track 1/BIGDVD/", {}, {}, {}},
        {"UDF 1.02", "make_udf_fixtures.sh", {}, "hd102.iso", "optical", {"udf", "{image}"},
         "Session 1/Track 1/HD102/", {}, {}, {}},
        {"UDF 1.50, sparable", "make_udf_fixtures.sh", {}, "cdrw150.iso", "optical", {"udf", "{image}"},
         "Session 1/Track 1/CDRW150/", {}, {}, {}},
        {"UDF, file in two extents", "make_udf_fixtures.sh", {}, "fragment.iso", "optical", {"udf", "{image}"},
         "Session 1/Track 1/BIGDVD/", {}, {}, {}},
        // udf_edit.py gave dir1/big.bin's entry 2^40 bytes over its extents.
        {"UDF, size past the extents", "make_udf_fixtures.sh", {}, "oversize.iso", "optical", {"udf", "{image}"},
         "Session 1/Track 1/BIGDVD/", {"dir1/big.bin"}, {}, {}},
    };
    return volumes;
}

struct Listed
{
    bool deleted = false;
    qint64 size = 0;
    QString path;
};

// `path` and the "Copy<n>_" names the saving run gives the same name in one
// folder, where they exist.
QStringList SavedCopies(const QString &path)
{
    QStringList out;
    if (QFileInfo(path).isFile())
        out << path;
    const QFileInfo at(path);
    const QRegularExpression copy(QStringLiteral("^Copy\\d+_") + QRegularExpression::escape(at.fileName()) + '$');
    for (const QString &name : at.dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (copy.match(name).hasMatch())
            out << at.dir().filePath(name);
    return out;
}

bool AnyHas(const QStringList &files, const QByteArray &sha)
{
    for (const QString &f : files)
        if (FileSha256Hex(f) == sha)
            return true;
    return false;
}

} // namespace

class TstSavingOracles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tool;
    QHash<QString, QString> m_made;   // script and arguments -> its folder
    QHash<QString, QString> m_missed; // script and arguments -> why it could not be made

    // The fixture's folder, made once; empty with `why` when it was not.
    QString Fixture(const Volume &v, QString *why, bool *skip)
    {
        const QString key = QString::fromLatin1(v.script) + QLatin1Char(' ') + v.scriptArgs.join(QLatin1Char(' '));
        if (m_made.contains(key))
            return m_made.value(key);
        if (m_missed.contains(key)) {
            *why = m_missed.value(key);
            *skip = why->startsWith(QLatin1String("skip: "));
            return {};
        }
        const QString folder = m_dir.filePath(QStringLiteral("fixture%1").arg(m_made.size() + m_missed.size()));
        QDir().mkpath(folder);
        QString output;
        int code = -1;
        bool ok = false;
        if (v.scriptArgs.isEmpty()) {
            ok = RunFixtureScript(QString::fromLatin1(v.script), {folder}, 300000, &output);
            code = ok ? 0 : 1;
            if (!ok && output.contains(QLatin1String("exited with code 77")))
                code = 77;
        } else {
            ok = RunFixtureProgram(QStringLiteral("bash"), QStringList{FixtureScript(QString::fromLatin1(v.script)), folder}
                                                             + v.scriptArgs,
                                   300000, &output, nullptr, &code);
        }
        if (ok) {
            m_made.insert(key, folder);
            return folder;
        }
        *skip = code == 77;
        *why = (*skip ? QStringLiteral("skip: ") : QString()) + output;
        m_missed.insert(key, *why);
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (m_tool.isEmpty())
            QSKIP("scan_image is not built");
        for (const char *tool : {"fls", "icat", "tsk_recover", "fsstat", "python3", "prlimit"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("The Sleuth Kit and python3 are needed as the oracles");
    }

    void quickScanSavesWhatTheOracleReads_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < Volumes().size(); ++i)
            QTest::newRow(Volumes()[i].tag) << i;
    }

    void quickScanSavesWhatTheOracleReads()
    {
        QFETCH(int, row);
        const Volume &v = Volumes()[row];
        QString why;
        bool skip = false;
        const QString folder = Fixture(v, &why, &skip);
        if (folder.isEmpty() && skip)
            QSKIP(qPrintable(why));
        QVERIFY2(!folder.isEmpty(), qPrintable(why));
        const QString image = folder + QLatin1Char('/') + QString::fromLatin1(v.image);
        if (!QFileInfo::exists(image)) {
            // What only the kernel writes (root, a loop device) is left out
            // where it cannot, the reason kept beside.
            QString reason = QStringLiteral("no reason given");
            for (const char *note : {"/shapes.txt", "/skipped.txt"}) {
                QFile f(folder + QLatin1String(note));
                if (f.open(QIODevice::ReadOnly))
                    reason = QString::fromUtf8(f.readAll()).trimmed();
            }
            QSKIP(qPrintable(QStringLiteral("%1 was not made: %2").arg(QString::fromLatin1(v.image), reason)));
        }

        // The save, as the command-line program makes it.
        QTemporaryDir dest;
        QVERIFY(dest.isValid());
        QStringList args{QStringLiteral("--fs"), QString::fromLatin1(v.fs)};
        if (qstrcmp(v.fs, "optical") != 0)
            args << QStringLiteral("--mode") << QStringLiteral("quick");
        args << QStringLiteral("--save") << dest.path() << image;
        QProcess scan;
        scan.setStandardInputFile(QProcess::nullDevice());
        scan.start(m_tool, args);
        QVERIFY(scan.waitForFinished(600000));
        const QString listing = QString::fromUtf8(scan.readAllStandardOutput());
        const QString said = QString::fromUtf8(scan.readAllStandardError());
        QVERIFY2(scan.exitStatus() == QProcess::NormalExit && scan.exitCode() == 0, qPrintable(said));
        QHash<QString, QList<qint64>> live; // listed path -> sizes (a disc lists a name once for each tree)
        QList<Listed> deleted;
        for (const QString &line : listing.split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            if (cells.size() < 4 || cells[1] != QLatin1String("f"))
                continue;
            if (cells[0] == QLatin1String("1"))
                deleted << Listed{true, cells[2].toLongLong(), cells[3]};
            else
                live[cells[3]] << cells[2].toLongLong();
        }
        // "# <dest>/#Root/<path>: <reason>" for each file not saved whole.
        const QString root = dest.path() + QStringLiteral("/#Root/");
        QHash<QString, QString> failed;
        QSet<QString> beyond;
        for (const QString &line : said.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QStringLiteral("# ") + root))
                continue;
            const QString rest = line.mid(2 + root.size());
            const int colon = rest.lastIndexOf(QStringLiteral(": "));
            const QString path = rest.left(colon);
            failed.insert(path, rest.mid(colon + 2));
            if (rest.endsWith(QLatin1String("the file's size is larger than its data")))
                beyond.insert(path);
        }

        // The oracle, which may write no file past twice the image (a tool
        // that believed a damaged size would fill the disk).
        const qint64 limit = qMax<qint64>(2 * QFileInfo(image).size(), 64 << 20);
        QStringList oracleArgs{QStringLiteral("--fsize=%1").arg(limit), QStringLiteral("python3"),
                               FixtureScript(QStringLiteral("oracle_files.py"))};
        for (QString a : v.oracle)
            oracleArgs << a.replace(QLatin1String("{image}"), image).replace(QLatin1String("{dir}"), folder);
        QProcess oracle;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), m_dir.path());
        oracle.setProcessEnvironment(env);
        oracle.setStandardInputFile(QProcess::nullDevice());
        oracle.start(QStringLiteral("prlimit"), oracleArgs);
        QVERIFY(oracle.waitForFinished(600000));
        const QString oracleOut = QString::fromUtf8(oracle.readAllStandardOutput());
        QVERIFY2(oracle.exitStatus() == QProcess::NormalExit && oracle.exitCode() == 0,
                 qPrintable(oracleOut + QString::fromUtf8(oracle.readAllStandardError())));

        // Files the savers pass over on purpose, and what the readers do not
        // list as files, on every volume of their kind.
        const bool mac = qstrcmp(v.fs, "hfs") == 0 || qstrcmp(v.fs, "apfs") == 0 || qstrcmp(v.fs, "btrfs") == 0;
        const auto passedOver = [&](const QString &path) {
            // Finder records (".DS_Store") are neither saved nor hashed.
            if (mac && path.section(QLatin1Char('/'), -1).contains(QLatin1String(".DS_Store")))
                return true;
            // An NTFS file is its unnamed data stream: named streams
            // ("name:stream", which fls lists beside the file) are no files
            // of the tree and have no place in a saved folder.
            return qstrcmp(v.fs, "ntfs") == 0 && path.section(QLatin1Char('/'), -1).contains(QLatin1Char(':'));
        };

        QHash<QString, QString> differences; // oracle or listed path -> what differs
        QSet<QString> given;                 // listed paths the oracle gives
        int liveCount = 0;
        int deletedCount = 0;
        QStringList notes;
        const QString prefix = QString::fromUtf8(v.prefix);
        for (const QString &line : oracleOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#'))) {
                notes << line;
                continue;
            }
            const QStringList cells = line.split(QLatin1Char('\t'));
            QVERIFY2(cells.size() == 4, qPrintable(line));
            const QString kind = cells[0];
            const qint64 size = cells[1].toLongLong();
            const QByteArray sha = cells[2].toLatin1();
            const QString path = cells[3];
            if (passedOver(path))
                continue;
            const QString listedPath = prefix + path;
            if (kind == QLatin1String("D")) {
                // Wherever the reader put it: under its name, with its bytes.
                ++deletedCount;
                QStringList saved;
                QStringList sizes;
                for (const Listed &d : qAsConst(deleted))
                    if (SameDeletedName(d.path.section(QLatin1Char('/'), -1), path.section(QLatin1Char('/'), -1))) {
                        saved << SavedCopies(root + d.path);
                        sizes << QStringLiteral("%1 (%2 bytes)").arg(d.path).arg(d.size);
                    }
                if (!AnyHas(saved, sha))
                    differences.insert(path, QStringLiteral("deleted, %1 bytes The Sleuth Kit recovers whole; listed "
                                                            "as deleted: %2")
                                                 .arg(size)
                                                 .arg(sizes.isEmpty() ? QStringLiteral("none") : sizes.join(", ")));
                continue;
            }
            if (kind == QLatin1String("R")) {
                // A resource fork lies beside its file.
                if (!AnyHas(SavedCopies(root + listedPath), sha))
                    differences.insert(path, QStringLiteral("resource fork of %1 bytes not saved beside its file")
                                                 .arg(size));
                continue;
            }
            given.insert(listedPath);
            if (!live.contains(listedPath)) {
                // A symbolic link may be listed (its target as its bytes) or not.
                if (kind != QLatin1String("S"))
                    differences.insert(path, QStringLiteral("not listed (%1 bytes)").arg(size));
                continue;
            }
            ++liveCount;
            if (!live.value(listedPath).contains(size)) {
                differences.insert(path, QStringLiteral("listed with %1 bytes, the oracle gives %2")
                                             .arg(QString::number(live.value(listedPath).first()))
                                             .arg(size));
                continue;
            }
            if (!AnyHas(SavedCopies(root + listedPath), sha))
                differences.insert(path, failed.contains(listedPath)
                                             ? QStringLiteral("not saved whole: ") + failed.value(listedPath)
                                             : QStringLiteral("saved bytes differ from the oracle's"));
        }
        // No live file the oracle does not give (a disc lists each of its
        // trees under one folder, so its names are compared one way only).
        const QSet<QString> beyondWanted(v.beyond.begin(), v.beyond.end());
        if (qstrcmp(v.fs, "optical") != 0) {
            for (auto it = live.cbegin(); it != live.cend(); ++it) {
                const QString path = it.key().mid(it.key().startsWith(prefix) ? prefix.size() : 0);
                if (!given.contains(it.key()) && !passedOver(path) && !beyondWanted.contains(path))
                    differences.insert(path, QStringLiteral("listed (%1 bytes), the oracle gives no such file")
                                                 .arg(it.value().first()));
            }
        }
        // "Larger than its data": exactly the files damaged so, each saved
        // as far as its data goes.
        QSet<QString> beyondSaid;
        for (const QString &p : qAsConst(beyond))
            beyondSaid.insert(p.mid(p.startsWith(prefix) ? prefix.size() : 0));
        for (const QString &p : beyondWanted - beyondSaid)
            differences.insert(p, QStringLiteral("its size is past its data, but it is not named so"));
        for (const QString &p : beyondSaid - beyondWanted)
            if (!differences.contains(p))
                differences.insert(p, QStringLiteral("named larger than its data"));
        for (const QString &p : beyondWanted & beyondSaid) {
            const QList<qint64> sizes = live.value(prefix + p);
            if (sizes.isEmpty() || QFileInfo(root + prefix + p).size() != sizes.first())
                differences.insert(p, QStringLiteral("saved %1 bytes, not the %2 listed")
                                          .arg(QFileInfo(root + prefix + p).size())
                                          .arg(sizes.isEmpty() ? -1 : sizes.first()));
        }
        for (const Known &k : v.excused)
            if (differences.remove(QString::fromUtf8(k.path)))
                qInfo("%s: left out, %s", k.path, k.reason);
        QHash<QString, QString> known;
        for (const Known &k : v.faults) {
            const QString path = QString::fromUtf8(k.path);
            if (differences.contains(path))
                known.insert(path, differences.take(path));
        }
        qInfo("%d live and %d deleted files of the oracle's compared, %d named larger than their data", liveCount,
              deletedCount, int(beyondSaid.size()));
        for (const QString &n : qAsConst(notes))
            qInfo("oracle %s", qPrintable(n));
        QStringList named;
        for (auto it = differences.cbegin(); it != differences.cend(); ++it)
            named << it.key() + QStringLiteral(": ") + it.value();
        named.sort();
        QVERIFY2(named.isEmpty(), qPrintable(QStringLiteral("%1 files differ:\n").arg(named.size())
                                             + named.join(QLatin1Char('\n'))));
        QVERIFY2(liveCount + deletedCount > 0 || !known.isEmpty(), "the oracle gave no file to compare");
        for (const Known &k : v.faults) {
            const QString path = QString::fromUtf8(k.path);
            QEXPECT_FAIL("", k.reason, Continue);
            QVERIFY2(!known.contains(path), qPrintable(path + QStringLiteral(": ") + known.value(path)));
        }
    }
};

QTEST_GUILESS_MAIN(TstSavingOracles)
#include "tst_saving_oracles.moc"
