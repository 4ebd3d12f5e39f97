// The hash log a save run writes beside each saved file, over a FAT32
// volume made by mkfs.vfat and mtools and an NTFS volume made by mkntfs and
// ntfs-3g: every log's text byte for byte, its values against md5sum and
// sha256sum of the copies mcopy, ntfscat or icat give, its dates against
// istat's; then the rules (an existing log, a renamed target, archives,
// another worker busy, the setting off, system files, a missing date).
#include "SavingSupport.h"

#include "FatListingOracle.h"
#include "FixtureRun.h"
#include "HashOracle.h"
#include "NtfsFileOracle.h"
#include "core/FileHashTable.h"
#include "core/SizeOfDrive.h"
#include "saving/HashLogText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>

using namespace savetest;

namespace {

// Load gives the drive this display name, and logsMatchTools expects it as the first part of the
// "File Path: " line. A fixed name keeps the expected text free of the temporary folder's path.
constexpr char kEvidence[] = "evidence.img";

// One tool's digest of `path`, upper case.
QByteArray ToolSum(const QString &tool, const QString &path)
{
    // The coreutils print the digest, then spaces, then the path, so the part before the first
    // space is the digest. A tool that prints nothing gives an empty array here, not an error.
    return RunBytes(tool, {path}).split(' ').value(0).toUpper();
}

// istat's stamp "yyyy-MM-dd hh:mm:ss (UTC)" on the line starting `label`
// (the first such line), as the log writes it; empty when there is none.
QString IstatStamp(const QString &istat, const QString &label)
{
    // The multiline option lets "^" match at the start of a line inside the output, and escaping
    // keeps the label literal. Taking the first hit matters on NTFS, where istat prints the
    // $STANDARD_INFORMATION times before the $FILE_NAME times under the same labels.
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(label)
                                + QStringLiteral("\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(istat);
    if (!m.hasMatch())
        return QString();
    // The digits are read and written back with no zone shift, so istat must already print them in
    // the zone the log uses; initTestCase sets TZ to UTC for that. Seconds are cut, not rounded:
    // 16:05:59 becomes "04:05 PM".
    const QDateTime t = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return QLocale::system().toString(t, QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

// Saved files below `root` (no logs): path below root -> absolute path.
QMap<QString, QString> SavedFiles(const QString &root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Logs lie beside the files they describe, so without this test they would be counted as
        // saved files. A found file whose own name ends in ".cfg" is left out as well.
        if (!path.endsWith(QLatin1String(".cfg")))
            out.insert(QDir(root).relativeFilePath(path), path);
    }
    return out;
}

// QDir::Files keeps a folder named like a log out of the list. The order is that of the directory
// walk, so the result suits the comparison with an empty list in rules(), not one with a fixed
// order.
QStringList LogsBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.cfg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    return out;
}

// The text of "Hash Created and Saved On: " for some minute from `from` to `to`.
bool WrittenBetween(const QByteArray &line, const QDateTime &from, const QDateTime &to)
{
    // The text has no seconds, so one try per minute is enough, and the extra minute at both ends
    // covers a minute that turns during the run. From 10:00:50 to 10:01:10 the tries are 9:59:50,
    // 10:00:50 and 10:01:50; without the margin 10:01 would be missed.
    for (QDateTime t = from.addSecs(-60); t <= to.addSecs(60); t = t.addSecs(60))
        if (line == "Hash Created and Saved On: " + LogMomentText(t).toUtf8())
            return true;
    return false;
}

// A row of rules_data names one of these and the switch in rules() runs its case, so a new value
// needs both a row and a case.
enum Rule {
    ExistingLogSkipped,
    ExistingLogOverwritten,
    LogNameIsFolder,
    RenamedTarget,
    ZipOutput,
    OwnZipOutput,
    WorkerBusy,
    LogsOff,
    SystemFileIgnored,
    NoCreationWords,
};

} // namespace
// Test data columns travel as QVariant, so addColumn and QFETCH need the enum known as a metatype.
// The macro specializes a Qt template and so must stand at global scope, after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(Rule)

class TstSavingHashLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the FAT32 image. initTestCase fails when its script fails, so the tests can rely on
    // it being set.
    QString m_fat;
    // Path of the NTFS image. It stays empty when the script ended with code 77, and
    // logsMatchTools tests for that before it loads the volume.
    QString m_ntfs;
    // Output of the NTFS script from a run that ended with code 77, shown as the reason for the
    // skipped row.
    QString m_ntfsSkip;
    FoundTreeFeed m_feed;

    // Any name but "ntfs" loads the FAT32 image. The display name is set after a successful load,
    // because SelectedDrive is dereferenced for it and the log's path line is checked against that
    // name.
    bool Load(const QString &fs)
    {
        const bool ok = fs == QLatin1String("ntfs") ? LoadNtfsImage(m_ntfs, 512) : LoadFatImage(m_fat, m_feed);
        if (ok)
            gApp.SelectedDrive->SetDisplayName(QString::fromLatin1(kEvidence));
        return ok;
    }

    // The tools' copy of the file at `path` (inode `inode`) of image `fs`.
    QString ToolCopy(const QString &fs, const QString &path, const QString &inode, bool deleted)
    {
        // One file name serves all calls, so a copy lasts until the next call. The caller has to
        // take the size and the sums of one copy before it asks for another.
        const QString out = m_dir.filePath(QStringLiteral("copy.bin"));
        QFile::remove(out);
        const QString image = fs == QLatin1String("ntfs") ? m_ntfs : m_fat;
        // A deleted file can't be opened by its path, so icat reads it by inode. Live files go
        // through ntfscat or mcopy by path, which gives a reading independent of the Sleuth Kit;
        // the final "-" makes mcopy write to standard output.
        QByteArray bytes;
        if (deleted)
            bytes = RunBytes(QStringLiteral("icat"), {image, inode});
        else if (fs == QLatin1String("ntfs"))
            bytes = RunBytes(QStringLiteral("ntfscat"), {image, QLatin1Char('/') + path});
        else
            bytes = RunBytes(QStringLiteral("mcopy"), {QStringLiteral("-n"), QStringLiteral("-i"), image,
                                                       QStringLiteral("::/") + path, QStringLiteral("-")});
        // The file object is closed when the function returns, which flushes the bytes before the
        // caller starts md5sum or sha256sum on the path.
        QFile f(out);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return out;
    }

    // init() calls this before each test row. The hash table and the settings are global, so
    // values stored by one row would otherwise serve the next, and a setting changed by a rule
    // such as LogsOff would stay changed. MD5 stands before SHA-256, the order logsMatchTools
    // expects in the log.
    void Prepare()
    {
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.SaveHashInLogOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.WorkerBusy = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The variable is set before any tool starts, because child processes inherit it and istat
        // prints its times by it. tzset makes the C library of this process take up the new zone
        // too.
        qputenv("TZ", "UTC");
        tzset();
        for (const char *tool : {"icat", "istat", "fls", "mcopy", "md5sum", "sha256sum"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("sleuthkit, mtools and coreutils are needed");
        QString error;
        const QString fat = m_dir.filePath(QStringLiteral("fat"));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_report_volumes.sh"), {fat}, 120000, &error), qPrintable(error));
        m_fat = fat + QStringLiteral("/fat32.img");

        const QString ntfsDir = m_dir.filePath(QStringLiteral("ntfs"));
        QDir().mkpath(ntfsDir);
        int code = 0;
        const QString log =
            Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_content.sh")), ntfsDir, "512"}, &code);
        // Code 77 means the volume can't be built here: the FAT tests still run and the NTFS row
        // is skipped with the script's output. Any other code but 0 fails the whole test program's
        // setup.
        if (code == 0)
            m_ntfs = ntfsDir + QStringLiteral("/ntfs.img");
        else if (code == 77)
            m_ntfsSkip = log;
        else
            QFAIL(qPrintable(log));
    }

    void init() { Prepare(); }

    void cleanupTestCase()
    {
        // The table, the settings, the model and the readers are global and outlive the test
        // object. They are released here, while the images in m_dir still exist; that folder goes
        // later, with the object itself.
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.SaveHashInLogOn = 0;
        gApp.HashAlgorithmList.clear();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        DeleteNtfsReader();
    }

    // Every saved file has "<name>.cfg" beside it whose bytes are the seven
    // lines: the path from the evidence name, the name, the size, istat's
    // creation and modification minutes, MD5 and SHA-256 equal to the
    // coreutils sums of the tools' copies, and the minute it was written;
    // valid UTF-8 (Cyrillic and Japanese names whole), no BOM, no CR.
    void logsMatchTools_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::newRow("FAT32: photos, nested and non-ASCII names, a deleted file") << "fat";
        QTest::newRow("NTFS: resident, sparse, compressed, deleted") << "ntfs";
    }

    void logsMatchTools()
    {
        QFETCH(QString, fs);
        // This must come before Load, which would otherwise be given an empty image path and fail
        // the row where a skip is meant.
        if (fs == QLatin1String("ntfs") && m_ntfs.isEmpty())
            QSKIP(qPrintable(m_ntfsSkip));
        QVERIFY(Load(fs));
        MarkAll();
        QTemporaryDir dest;
        QSavingFilesThread t;
        t.KeepSavedPaths(true); // the test reads where each file went
        // The two times enclose the run, so WrittenBetween can check the last line of each log,
        // the one part of the text that no tool can predict.
        const QDateTime from = QDateTime::currentDateTime();
        const RunResult r = RunSave(t, dest.path());
        const QDateTime to = QDateTime::currentDateTime();
        QVERIFY(r.finished);
        QVERIFY2(t.LogProblems().isEmpty(), qPrintable(t.LogProblems().join(QLatin1Char('\n'))));
        const QString image = fs == QLatin1String("ntfs") ? m_ntfs : m_fat;

        // The tools' files by path (lower case; a deleted FAT name without its first character).
        struct ToolFile
        {
            // The path as the tool spells it. ToolCopy needs that spelling, since the keys of the
            // table are lower case; an empty path also marks a failed lookup.
            QString path;
            QString inode;
            bool deleted = false;
        };
        QHash<QString, ToolFile> tools;
        // The folder part is lowered and the name goes through Comparable. For "Photos/photo.jpg"
        // the slash is at 6, giving "Photos/" and "photo.jpg"; without a slash lastIndexOf gives
        // -1, so the folder part is empty and the whole string is the name.
        const auto key = [](const QString &path, bool deleted) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            return path.left(slash + 1).toLower() + Comparable(path.mid(slash + 1), deleted);
        };
        if (fs == QLatin1String("ntfs")) {
            const QString deletedList =
                QString::fromUtf8(RunBytes(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                                    QStringLiteral("-d"), image}));
            for (const ntfsoracle::OracleFile &f : ntfsoracle::ListFiles(image)) {
                // The tab before and the line end after the path make this a match of the whole
                // path. A deleted "dir/a.txt" in the list therefore doesn't mark a live "a.txt" in
                // the root as deleted.
                const bool deleted = deletedList.contains(QStringLiteral("\t") + f.path + QLatin1Char('\n'));
                tools.insert(f.path.toLower(), {f.path, QString::number(f.inode), deleted});
            }
        } else {
            const QMap<QString, FlsItem> fls = FlsTree(image);
            for (auto it = fls.cbegin(); it != fls.cend(); ++it)
                if (!it->folder)
                    tools.insert(key(it.key(), it->deleted), {it.key(), it->inode, it->deleted});
        }

        // Faults are gathered and reported together after the loop, so one failing run shows every
        // file that differs, not just the first.
        QStringList wrong;
        int checked = 0;
        bool sawDeleted = false;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            // The thread keeps these paths because KeepSavedPaths was switched on before the run.
            // An empty one means there is no saved file to look at, so the entry is passed over;
            // the count after the loop guards against passing over too much.
            const QString rel = t.SavedRelativePath(e);
            if (IsFolderEntry(*e) || rel.isEmpty())
                continue;
            const QString saved = dest.filePath(QStringLiteral("#Root/") + rel);
            QFile logFile(saved + QStringLiteral(".cfg"));
            if (!logFile.open(QIODevice::ReadOnly)) {
                wrong << rel + QStringLiteral(": no log");
                continue;
            }
            const QByteArray log = logFile.readAll();
            // The full name is tried first, so a live file is matched exactly. The second try
            // drops the first character of the name, which is how deleted FAT files were keyed
            // above.
            ToolFile tool = tools.value(rel.toLower());
            if (tool.path.isEmpty())
                tool = tools.value(key(rel, true));
            if (tool.path.isEmpty()) {
                wrong << rel + QStringLiteral(": not listed by fls");
                continue;
            }
            sawDeleted |= tool.deleted;
            const QString copy = ToolCopy(fs, tool.path, tool.inode, tool.deleted);
            const QString istat = QString::fromUtf8(RunBytes(QStringLiteral("istat"), {image, tool.inode}));
            const QString name = QString::fromUtf16(e->name);
            // Section 0 to -2 is everything before the last slash: "a/b/c.txt" gives "a/b". A file
            // in the root has no folder part, and the path line then goes straight from the
            // evidence name to the file name.
            const QString folder = rel.contains(QLatin1Char('/')) ? rel.section(QLatin1Char('/'), 0, -2) : QString();
            QByteArray expected = "File Path: " + QByteArray(kEvidence) + '/'
                + (folder.isEmpty() ? QByteArray() : folder.toUtf8() + '/') + name.toUtf8() + '\n';
            expected += "File Name: " + name.toUtf8() + '\n';
            // The byte count comes from the tools' copy but its text from the program's own
            // SizeOfDrive. The line thus checks the logged size, not the way sizes are worded.
            expected += "File Size: " + SizeOfDrive(QFileInfo(copy).size()).toUtf8() + '\n';
            const QString created = IstatStamp(istat, QStringLiteral("Created:"));
            // istat labels the modification time differently by file system: "File Modified:" on
            // NTFS and "Written:" on FAT.
            const QString modified =
                IstatStamp(istat, fs == QLatin1String("ntfs") ? QStringLiteral("File Modified:") : QStringLiteral("Written:"));
            // A time istat doesn't give leaves its line out of the expected text, so the log must
            // leave the whole line out too and not write an empty date.
            if (!created.isEmpty())
                expected += "File Created On: " + created.toUtf8() + '\n';
            if (!modified.isEmpty())
                expected += "File Modified On: " + modified.toUtf8() + '\n';
            expected += "MD5: " + ToolSum(QStringLiteral("md5sum"), copy) + '\n';
            expected += "SHA256: " + ToolSum(QStringLiteral("sha256sum"), copy) + '\n';
            // Start of the last line. The search begins before the final line feed: in "a\nb\n", 4
            // bytes long, it starts at 2, finds the feed at 1 and gives 2, so left(2) is "a\n" and
            // the last line is "b".
            const int last = log.lastIndexOf('\n', log.size() - 2) + 1;
            // The lines up to the last must match byte for byte, the log must end in a line feed,
            // and the last line must name a minute of the run.
            if (log.left(last) != expected || !log.endsWith('\n')
                || !WrittenBetween(log.mid(last, log.size() - last - 1), from, to)) {
                wrong << rel + QStringLiteral(":\n") + QString::fromUtf8(log) + QStringLiteral("expected:\n")
                        + QString::fromUtf8(expected);
                continue;
            }
            // The saved copy is the tools' file.
            if (ToolSum(QStringLiteral("sha256sum"), saved) != ToolSum(QStringLiteral("sha256sum"), copy))
                wrong << rel + QStringLiteral(": saved bytes differ");
            // Bytes that are not valid UTF-8 turn into replacement characters when decoded, so
            // encoding the text again gives different bytes and shows the damage.
            if (log.contains('\r') || log.startsWith("\xEF\xBB\xBF") || QString::fromUtf8(log).toUtf8() != log)
                wrong << rel + QStringLiteral(": not plain UTF-8 with LF");
            ++checked;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // The lower limit keeps the test from passing when the loop compared hardly anything, and
        // sawDeleted makes sure the icat branch of ToolCopy was used.
        QVERIFY(checked >= 8);
        QVERIFY(sawDeleted);
        // Each compared file accounts for one log, so a larger count would mean a log for
        // something the loop didn't see.
        QCOMPARE(t.LogsWritten(), quint32(checked));
        if (fs == QLatin1String("fat")) {
            // These names are spelled out here and not taken from the model, so a name damaged
            // alike in the model and on disk would still be noticed.
            for (const char *rel : {"Документы/отчёт.txt.cfg", "日本語/写真メモ.txt.cfg"})
                QVERIFY2(QFileInfo::exists(dest.filePath(QStringLiteral("#Root/") + QString::fromUtf8(rel))), rel);
        }
    }

    // The date texts by the run's file-system kind, for the log and the
    // report: DOS words, FILETIME, seconds since 1970, none at all.
    void stamps_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flags");
        QTest::addColumn<quint64>("marker");
        QTest::addColumn<quint32>("low");
        QTest::addColumn<quint32>("high");
        QTest::addColumn<QString>("log");    // creation text of the log (both pairs equal)
        QTest::addColumn<QString>("logModified");
        QTest::addColumn<QString>("report"); // creation text of the report
        const QString at1600 = QStringLiteral("Mar 07, 2024 04:00 PM");
        const QString at1605 = QStringLiteral("Mar 07, 2024 04:05 PM");
        // Low word is the DOS time, high word the date. 0x5867 holds 44 years after 1980, month 3
        // and day 7; 0x8000 shifted right by 11 is hour 16, with minute 0.
        QTest::newRow("FAT: DOS words") << 2 << 0 << quint64(2048) << 0x8000u << 0x5867u << at1600 << at1600 << at1600;
        QTest::newRow("FAT: both words 0") << 2 << 0 << quint64(2048) << 0u << 0u << QString() << QString() << QString();
        // 0x5807 differs from the date above in its month bits alone, which are 0. That is no
        // calendar date, so the text is empty, not a guessed month.
        QTest::newRow("FAT: month 0") << 2 << 0 << quint64(2048) << 0x8000u << 0x5807u << QString() << QString() << QString();
        // The two halves form one count of 100 ns steps since 1601, here 2024-03-07 16:05:09 UTC.
        // The APFS row gives the same moment as 1709827509 seconds, hence the same text.
        QTest::newRow("NTFS: FILETIME") << 4 << 0 << quint64(0) << 0x3a416880u << 0x1da70a9u << at1605 << at1605 << at1605;
        QTest::newRow("APFS: seconds since 1970") << 9 << 0 << quint64(0) << 1709827509u << 0u << at1605 << at1605 << at1605;
        QTest::newRow("AFF4-L: no dates") << 11 << 0 << quint64(0) << 1709827509u << 0u << QString() << QString() << QString();
        // The kind says FAT, yet the words are the FILETIME of the NTFS row: the flag, not the
        // kind, decides how they are read.
        QTest::newRow("find by content: creation only, not in the report")
            << 2 << int(kEntryRemnantOrSignature) << quint64(2048) << 0x3a416880u << 0x1da70a9u << at1605 << QString()
            << QString();
    }

    void stamps()
    {
        QFETCH(int, kind);
        QFETCH(int, flags);
        QFETCH(quint64, marker);
        QFETCH(quint32, low);
        QFETCH(quint32, high);
        QFETCH(QString, log);
        QFETCH(QString, logModified);
        QFETCH(QString, report);
        FoundEntry e{};
        // The entry's own file-system field is set to agree with the kind passed to
        // EntryStampText, so a row never mixes two systems.
        e.fsKind = kind == 4 ? FsNtfs : kind == 9 ? FsApfs : kind == 11 ? FsLogicalImage : FsFat;
        e.entryFlags = quint8(flags);
        e.dataStart = marker;
        e.createdTimeLow = e.modifiedTimeLow = low;
        e.createdTimeHigh = e.modifiedTimeHigh = high;
        QCOMPARE(EntryStampText(e, quint8(kind), true, StampUse::HashLog), log);
        QCOMPARE(EntryStampText(e, quint8(kind), false, StampUse::HashLog), logModified);
        QCOMPARE(EntryStampText(e, quint8(kind), true, StampUse::Report), report);
    }

    // The run takes each log's moment in UTC (no zone lookup per file): the
    // log still shows the local time it was.
    void momentInLocalTime()
    {
        // POSIX zone strings count westward, so "JST-9" is nine hours ahead of UTC: 07:05:30 UTC
        // becomes 16:05:30, written as 04:05 PM.
        qputenv("TZ", "JST-9");
        tzset();
        const QString text = LogMomentText(QDateTime(QDate(2024, 3, 7), QTime(7, 5, 30), Qt::UTC));
        // The zone goes back before the comparison, because a failing QCOMPARE returns at once and
        // would leave later tests in the wrong zone.
        qputenv("TZ", "UTC");
        tzset();
        QCOMPARE(text, QStringLiteral("Mar 07, 2024 04:05 PM"));
    }

    void rules_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::newRow("existing log, Skip: kept as it was") << ExistingLogSkipped;
        QTest::newRow("existing log, Overwrite: replaced") << ExistingLogOverwritten;
        QTest::newRow("log name taken by a folder, Overwrite: the run names it") << LogNameIsFolder;
        QTest::newRow("renamed target: the log beside the copy") << RenamedTarget;
        QTest::newRow("one archive: no log") << ZipOutput;
        QTest::newRow("an archive per file: no log") << OwnZipOutput;
        QTest::newRow("another worker busy: no log") << WorkerBusy;
        QTest::newRow("setting off: no log") << LogsOff;
        QTest::newRow("system file, setting on: no log despite values") << SystemFileIgnored;
        QTest::newRow("creation words 0: no creation line") << NoCreationWords;
    }

    void rules()
    {
        QFETCH(Rule, rule);
        QVERIFY(Load(QStringLiteral("fat")));
        FoundEntry *photo = FindFile(QStringLiteral("photo.jpg"));
        QVERIFY(photo);
        QTemporaryDir dest;
        const QString photoLog = dest.filePath(QStringLiteral("#Root/Photos/photo.jpg.cfg"));
        QSavingFilesThread t;
        t.KeepSavedPaths(true); // the test reads where each file went
        Receiver answers(t);
        // Saves one file: all marks are cleared, every folder is set to partly marked, and then
        // the entry alone is checked. It can be called again for a second run with the same thread
        // and target folder.
        const auto saveOnly = [&](FoundEntry *e) {
            MarkAll(kMarkUnchecked);
            for (FoundEntry *f = gApp.FoundListHead; f; f = f->next)
                if (IsFolderEntry(*f))
                    f->treeMark = kMarkPartly;
            e->treeMark = kMarkChecked;
            return RunSave(t, dest.path());
        };

        switch (rule) {
        case ExistingLogSkipped:
        case ExistingLogOverwritten: {
            QVERIFY(saveOnly(photo).finished);
            QFile log(photoLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray first = log.readAll();
            log.close();
            // The log is replaced by text no run would write, so after the second run an untouched
            // log can be told from one written again with the same values.
            QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
            log.write("kept\n");
            log.close();
            answers.askedNames.clear();
            // The second run meets two existing files, the photo and its log, and asks about both
            // in that order. The first answer is for the photo, the second for the log.
            answers.existScript = QStringList{QStringLiteral("overwrite"),
                                              rule == ExistingLogSkipped ? QStringLiteral("skip")
                                                                         : QStringLiteral("overwrite")};
            QVERIFY(saveOnly(photo).finished);
            QCOMPARE(answers.askedNames, (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg.cfg")}));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray now = log.readAll();
            if (rule == ExistingLogSkipped)
                QCOMPARE(now, QByteArray("kept\n"));
            else
                QCOMPARE(now.left(now.lastIndexOf("Hash Created")), first.left(first.lastIndexOf("Hash Created")));
            // The count belongs to the latest run: the first run wrote this log, and still a
            // skipped one gives 0 here.
            QCOMPARE(t.LogsWritten(), rule == ExistingLogSkipped ? 0u : 1u);
            break;
        }
        case LogNameIsFolder: {
            // A folder now has the log's name, so even "overwrite all" can't put a file there. The
            // run must finish, leave the folder alone and report one problem that names the log.
            QVERIFY(QDir().mkpath(photoLog));
            answers.existScript = QStringList{QStringLiteral("overwriteall")};
            QVERIFY(saveOnly(photo).finished);
            QVERIFY(QFileInfo(photoLog).isDir());
            QCOMPARE(t.LogsWritten(), 0u);
            QVERIFY2(t.LogProblems().size() == 1 && t.LogProblems().first().contains(QStringLiteral("photo.jpg.cfg")),
                     qPrintable(t.LogProblems().join(QLatin1Char('\n'))));
            break;
        }
        case RenamedTarget: {
            QVERIFY(QDir().mkpath(dest.filePath(QStringLiteral("#Root/Photos"))));
            QFile old(dest.filePath(QStringLiteral("#Root/Photos/photo.jpg")));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file");
            old.close();
            answers.existScript = QStringList{QStringLiteral("renameall")};
            QVERIFY(saveOnly(photo).finished);
            QCOMPARE(t.SavedRelativePath(photo), QStringLiteral("Photos/Copy1_photo.jpg"));
            QVERIFY(QFileInfo::exists(dest.filePath(QStringLiteral("#Root/Photos/Copy1_photo.jpg.cfg"))));
            // The log takes its name from the file as saved, "Copy1_photo.jpg". A log under the
            // old name would seem to describe the older file that still lies there.
            QVERIFY(!QFileInfo::exists(photoLog));
            QFile log(dest.filePath(QStringLiteral("#Root/Photos/Copy1_photo.jpg.cfg")));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains("MD5: " + QCryptographicHash::hash(ReadBytes(Ci(dest.path(), "#Root/Photos/Copy1_photo.jpg")), QCryptographicHash::Md5).toHex().toUpper()));
            break;
        }
        case ZipOutput:
        case OwnZipOutput:
            MarkAll();
            // The last argument chooses between one archive for the run, 1, and an archive per
            // file, 0. The empty hash table shows that no values were computed, so there was
            // nothing to log.
            QVERIFY(RunSave(t, dest.path(), 1, rule == ZipOutput ? 1 : 0).finished);
            QVERIFY(FileHashTable.head == nullptr);
            QCOMPARE(LogsBelow(dest.path()), QStringList());
            QCOMPARE(t.LogsWritten(), 0u);
            break;
        case WorkerBusy:
        case LogsOff:
            if (rule == WorkerBusy)
                gApp.WorkerBusy = 1;
            else
                gApp.SaveHashInLogOn = 0;
            MarkAll();
            QVERIFY(RunSave(t, dest.path()).finished);
            gApp.WorkerBusy = 0;
            // Values are stored and files are saved as usual in both cases; what has to be missing
            // is the logs alone.
            QVERIFY(FileHashTable.head != nullptr);
            QVERIFY(SavedFiles(dest.path()).size() >= 8);
            QCOMPARE(LogsBelow(dest.path()), QStringList());
            break;
        case SystemFileIgnored: {
            QTemporaryDir first;
            MarkAll();
            // This first run, into another folder, stores the photo's values. The second run could
            // therefore write a log without hashing, and the missing log must come from the
            // setting and the file's flag.
            QVERIFY(RunSave(t, first.path()).finished);
            QVERIFY(!StoredFor(photo->id, photo->parentId).isEmpty());
            gApp.IgnoreSystemFilesHashOn = 1;
            photo->detailFlags |= 0x80;
            MarkAll();
            QVERIFY(RunSave(t, dest.path()).finished);
            photo->detailFlags &= ~0x80;
            QVERIFY(QFileInfo::exists(dest.filePath(QStringLiteral("#Root/Photos/photo.jpg"))));
            QVERIFY(!QFileInfo::exists(photoLog));
            // Another file of the same folder still gets its log, so the setting leaves out the
            // flagged file and not the whole run.
            QVERIFY(QFileInfo::exists(dest.filePath(QStringLiteral("#Root/Photos/big.jpg.cfg"))));
            break;
        }
        case NoCreationWords: {
            // With both creation words 0 the log must lack that line altogether, while the
            // modification line, read from its own pair of words, stays.
            photo->createdTimeLow = photo->createdTimeHigh = 0;
            QVERIFY(saveOnly(photo).finished);
            QFile log(photoLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray text = log.readAll();
            QVERIFY2(!text.contains("File Created On: ") && text.contains("\nFile Modified On: Nov 30, 2022 08:15 AM\n"),
                     text.constData());
            break;
        }
        }
    }
};

// The thread's signals need an application object and an event loop but no window, so the program
// also runs without a display.
QTEST_GUILESS_MAIN(TstSavingHashLog)
#include "tst_saving_hash_log.moc"
