// Hash values of found files computed by the saving thread, while saving
// and in a hash-only run, over FAT, exFAT and NTFS images made by the real
// tools: every value equals Qt's digest of `icat img INODE` for all fifteen
// algorithms, and the coreutils sums of the icat bytes and of the saved
// file; then the rules (list order, codes already stored, system files,
// archives, a paused scan, a deleted folder, stops) and unreadable sectors.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "FatListingOracle.h"
#include "HashOracle.h"
#include "NtfsFileOracle.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"

#include <QTemporaryDir>

using namespace savetest;

namespace {

// Ties a file listed by the tools to the model's entry for it. The entry is null when the model
// has none: valuesEqualIcat reports such files and unreadableSectors passes over them.
struct OracleEntry
{
    FoundEntry *entry = nullptr;
    QString inode;
    QString path;
};

// The coreutils tool of a code that has one, else empty.
QString CoreutilsTool(quint8 code)
{
    // Six of the codes have a coreutils program. For the others the empty name tells the callers
    // to skip the outside check, and Qt's digest of the icat bytes is the only reference.
    switch (code) {
    case HashMd5: return QStringLiteral("md5sum");
    case HashSha1: return QStringLiteral("sha1sum");
    case HashSha224: return QStringLiteral("sha224sum");
    case HashSha256: return QStringLiteral("sha256sum");
    case HashSha384: return QStringLiteral("sha384sum");
    case HashSha512: return QStringLiteral("sha512sum");
    default: return QString();
    }
}

// The tool's digests of every file below `root`.
QSet<QByteArray> ToolHexOfTree(const QString &tool, const QString &root)
{
    // One process hashes the whole tree, and the result is a set without file names. A digest
    // found in it shows that some saved file has that content, not which one.
    QSet<QByteArray> out;
    QProcess p;
    // The "-" fills $0, so the folder arrives as $1 and stays quoted. The zero bytes between names
    // keep spaces and line feeds in them harmless, and -r stops xargs from running the tool when
    // there are no files, when it would read standard input instead.
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("find \"$1\" -type f -print0 | xargs -0 -r %1")
                                                               .arg(tool),
                                     QStringLiteral("-"), root});
    p.waitForFinished(-1);
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.insert(line.split(' ').value(0).toUpper());
    return out;
}

// True when the table holds at least one record for the file, which is looked up by its own id
// together with its parent's.
bool HasValues(const FoundEntry *e)
{
    return !StoredFor(e->id, e->parentId).isEmpty();
}

// Result of RunHashOnly. Fields filled from a signal keep their defaults when it wasn't sent, so
// an empty failure list says something only once finished is true.
struct HashRun
{
    bool finished = false;
    bool stopped = false;
    QStringList failures;
    QString stopReason;
};

// One hash-only run over the files checked in view 1.
HashRun RunHashOnly(QSavingFilesThread &t)
{
    HashRun r;
    // Both spies are attached before the thread starts, so a very short run can't send its signals
    // unseen.
    QSignalSpy finish(&t, &QSavingFilesThread::HashProcessFinish);
    QSignalSpy summary(&t, &QSavingFilesThread::RunSummary);
    // The run takes its files from the view this selects, so the marks set by MarkAll must be
    // those of view 1.
    gApp.ResultViewMode = 1;
    t.SetHashParams();
    // qWaitFor keeps handling events while the thread works, so signals queued for this thread are
    // delivered. wait() then joins the thread, after which the model and the table can be read
    // without a race.
    r.finished = QTest::qWaitFor([&t] { return t.isFinished(); }, 120000) && t.wait(10000);
    if (!finish.isEmpty())
        r.stopped = finish.first().at(0).toBool();
    if (!summary.isEmpty()) {
        // RunSummary carries the failure lines as its fourth argument and the reason for a stop as
        // its fifth.
        r.failures = summary.first().at(3).toStringList();
        r.stopReason = summary.first().at(4).toString();
    }
    return r;
}

// DeletedFolderLiveEntry runs on the "chain" image and the others on "fat"; rules() makes that
// choice before its switch.
enum Rule {
    TwoCodesInListOrder,
    OnlyMissingCodes,
    SystemFileIgnored,
    ZipOutput,
    ScanPaused,
    DeletedFolderLiveEntry,
    StopDuringFile,
};

} // namespace
Q_DECLARE_METATYPE(Rule)

class TstSavingHashes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QMap<QString, QString> m_images; // "fat", "exfat", "ntfs", "chain" -> image (missing: not buildable)
    // By the same names, the build script's output for an image whose script ended with code 77.
    QMap<QString, QString> m_skips;
    FoundTreeFeed m_feed;

    bool Load(const QString &fs)
    {
        // A name without an image gives an empty path. "fat" and "chain" both fall through to the
        // FAT loader at the end.
        const QString image = m_images.value(fs);
        if (fs == QLatin1String("ntfs"))
            return LoadNtfsImage(image, 512);
        if (fs == QLatin1String("exfat"))
            return LoadExFatImage(image, 512);
        return LoadFatImage(image, m_feed);
    }

    // The model's file for each regular file fls lists.
    QVector<OracleEntry> Files(const QString &fs)
    {
        const QString image = m_images.value(fs);
        QVector<OracleEntry> out;
        if (fs == QLatin1String("ntfs")) {
            // NTFS files are matched by inode number, which the model uses as its id, so names
            // play no part. Several entries can share an id; folders and entries found by
            // extension level are passed over, and the last one left is taken.
            for (const ntfsoracle::OracleFile &f : ntfsoracle::ListFiles(image)) {
                FoundEntry *found = nullptr;
                for (FoundEntry *e : gApp.FoundIdIndex.values(f.inode))
                    if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
                        found = e;
                out.append({found, QString::number(f.inode), f.path});
            }
            return out;
        }
        // A deleted FAT entry has lost its first character: both sides without it.
        const bool fat = fs != QLatin1String("exfat");
        // Deleting a FAT file overwrites the first byte of its name, while exFAT just clears a bit
        // and keeps the name whole. The character is therefore dropped for deleted files on FAT
        // alone; doing it on exFAT could make two different names equal.
        const auto key = [fat](const QString &path, bool deleted) {
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            return path.left(slash + 1).toLower() + Comparable(path.mid(slash + 1), fat && deleted);
        };
        const QHash<quint32, const FoundEntry *> folders = ModelFolders();
        QHash<QString, FoundEntry *> model;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e) && e->typeState != kTypeLevelExtension)
                model.insert(key(ModelPath(e, folders), IsDeletedEntry(*e)), e);
        const QMap<QString, FlsItem> fls = FlsTree(image);
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            // The lookup gives null for a path the model lacks. The file is still added below, so
            // that the caller can report it by name.
            FoundEntry *e = model.value(key(it.key(), it->deleted));
            // The volume label is no file.
            if (it->folder || it.key().startsWith(QLatin1Char('$')) || it.key().endsWith(QLatin1String("(Volume Label Entry)")))
                continue;
            out.append({e, it->inode, it.key()});
        }
        return out;
    }

    // The reference content: what the Sleuth Kit reads for this inode straight from the image,
    // without the program's own readers.
    QByteArray Icat(const QString &fs, const QString &inode)
    {
        return RunBytes(QStringLiteral("icat"), {m_images.value(fs), inode});
    }

    void Require(const QString &fs)
    {
        if (!m_images.contains(fs))
            QSKIP(qPrintable(m_skips.value(fs)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // mkfs.vfat often lies in /usr/sbin or /sbin, which an ordinary user's PATH may lack, so a
        // tool missing from PATH is looked for there before the tests are skipped.
        for (const char *tool : {"icat", "fls", "mkfs.vfat", "mcopy", "md5sum", "sha512sum"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"}).isEmpty())
                QSKIP("sleuthkit, dosfstools, mtools and coreutils are needed");
        int code = 0;
        const QString fatDir = m_dir.filePath(QStringLiteral("fat"));
        QString log = Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_fat.sh")), fatDir}, &code);
        QVERIFY2(code == 0, qPrintable(log));
        m_images[QStringLiteral("fat")] = fatDir + QStringLiteral("/save16.img");

        // A folder holding a fragmented file: it fills the hole a deleted
        // file left and goes on after the next file.
        const QString chain = m_dir.filePath(QStringLiteral("chain.img"));
        // Order makes the fragments: hole.bin and after.bin are laid one behind the other,
        // hole.bin is deleted, and frag.bin then takes its clusters and has to go on behind
        // after.bin. The files come from the src folder of the script run above, so this step
        // can't move before it; "set -e" turns any failing step into a failing exit code.
        log = Run(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("set -e; export MTOOLS_SKIP_CHECK=1 PATH=$PATH:/usr/sbin:/sbin; i=\"$1\"; s=\"$2\"; "
                                  "truncate -s 4M \"$i\"; mkfs.vfat -F 12 -s 4 -i \"$3\" \"$i\" >/dev/null; mmd -i \"$i\" ::/D; "
                                  "mcopy -i \"$i\" \"$s/hole.bin\" ::/hole.bin; mcopy -i \"$i\" \"$s/after.bin\" ::/after.bin; "
                                  "mdel -i \"$i\" ::/hole.bin; mcopy -i \"$i\" \"$s/frag.bin\" ::/D/frag.bin"),
                   QStringLiteral("-"), chain, fatDir + QStringLiteral("/src"), VolumeId(QStringLiteral("tst_saving_hashes chain ") + chain)},
                  &code);
        QVERIFY2(code == 0, qPrintable(log));
        m_images[QStringLiteral("chain")] = chain;

        QString exfat;
        QDir().mkpath(m_dir.filePath(QStringLiteral("exfat")));
        code = MakeExFatImage(m_dir.filePath(QStringLiteral("exfat")), &exfat, &log);
        // As with NTFS below, 77 marks an image that can't be built on this machine and keeps the
        // script's output as the reason; another failure fails the setup.
        if (code == 0)
            m_images[QStringLiteral("exfat")] = exfat;
        else if (code == 77)
            m_skips[QStringLiteral("exfat")] = log;
        else
            QFAIL(qPrintable(log));

        const QString ntfsDir = m_dir.filePath(QStringLiteral("ntfs"));
        QDir().mkpath(ntfsDir);
        log = Run(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_ntfs_content.sh")), ntfsDir, "512"},
                  &code);
        if (code == 0)
            m_images[QStringLiteral("ntfs")] = ntfsDir + QStringLiteral("/ntfs.img");
        else if (code == 77)
            m_skips[QStringLiteral("ntfs")] = log;
        else
            QFAIL(qPrintable(log));
    }

    // Runs before each row, so a table, a stop request or a paused scan left by one row can't
    // reach the next. The full list of codes is the default; rules that need a shorter one set it
    // themselves.
    void init()
    {
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.SavingStopRequested = 0;
        gApp.HashAlgorithmList = AllHashCodes();
    }

    void cleanupTestCase()
    {
        // These globals are shared by all tests here and outlive the object, so they are released
        // once, after the last test.
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        DeleteExFatReader();
        DeleteNtfsReader();
    }

    // Saving with hashing on stores, for every file, one record whose values
    // are the fifteen digests of icat's bytes in list order; the coreutils
    // sums of icat's bytes and of the saved file agree. A hash-only run
    // over a fresh table stores the same values.
    void valuesEqualIcat_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::newRow("FAT16: fragmented, deleted, empty") << "fat";
        QTest::newRow("exFAT: interleaved chains, deleted tree") << "exfat";
        QTest::newRow("NTFS: resident, sparse, LZNT1, deleted") << "ntfs";
    }

    void valuesEqualIcat()
    {
        QFETCH(QString, fs);
        Require(fs);
        QVERIFY(Load(fs));
        MarkAll();
        const QVector<OracleEntry> files = Files(fs);
        // A listing that came out short would make the comparisons below pass on next to nothing.
        QVERIFY(files.size() >= 8);
        QStringList unmatched;
        for (const OracleEntry &f : files)
            if (!f.entry)
                unmatched << f.path;
        // This also guards the loop below, which uses f.entry without testing it for null.
        QVERIFY2(unmatched.isEmpty(), qPrintable(unmatched.join(QLatin1Char(' '))));

        QTemporaryDir dest;
        QSavingFilesThread t;
        const RunResult saved = RunSave(t, dest.path());
        QVERIFY(saved.finished);
        QVERIFY2(saved.failures.isEmpty(), qPrintable(saved.failures.join(QLatin1Char('\n'))));
        // Per tool, the digests of all saved files, computed once here so that the loop below
        // needn't start a process for each saved file.
        QHash<QString, QSet<QByteArray>> savedSums;
        for (quint8 code = kFirstHashCode; code <= kLastHashCode; ++code)
            if (!CoreutilsTool(code).isEmpty())
                savedSums[CoreutilsTool(code)] = ToolHexOfTree(CoreutilsTool(code), dest.path());

        // What the save run stored, kept for the comparison with the hash-only run. The entries
        // serve as keys, which holds because the model isn't loaded again in between.
        QHash<const FoundEntry *, StoredValues> whileSaving;
        QStringList wrong;
        int toolChecked = 0;
        for (const OracleEntry &f : files) {
            // The 150 one-cluster files of the exFAT image's Many/ add time, not cases.
            if (f.path.startsWith(QLatin1String("Many/")) && !f.path.startsWith(QLatin1String("Many/file_1")))
                continue;
            const QByteArray content = Icat(fs, f.inode);
            const StoredValues stored = StoredFor(f.entry->id, f.entry->parentId);
            whileSaving.insert(f.entry, stored);
            // The pairs are built in code order, the order of the list set by init(). Comparing
            // them as lists checks the number of values and their order as well as the digests.
            QList<QPair<quint8, QByteArray>> expected;
            for (quint8 code = kFirstHashCode; code <= kLastHashCode; ++code)
                expected.append({code, QtHex(content, code)});
            // Exactly one record is expected: none means the file wasn't hashed, and two would
            // mean that its values were stored twice.
            if (stored.size() != 1 || stored.first() != expected) {
                wrong << f.path;
                continue;
            }
            // The coreutils tools on the first files of each image (one process each).
            if (++toolChecked > 6)
                continue;
            for (const auto &value : stored.first()) {
                const QString tool = CoreutilsTool(value.first);
                // Two separate checks: the tool's digest of the icat bytes must equal the stored
                // value, and the same value must occur among the digests of the saved files.
                if (!tool.isEmpty()
                    && (CoreutilsHex(tool, content) != value.second || !savedSums[tool].contains(value.second)))
                    wrong << f.path + QLatin1Char(' ') + tool;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        // Values already stored are not computed again, as TwoCodesInListOrder shows. Without an
        // empty table the second run would have nothing to do and the comparison would prove
        // nothing.
        FileHashTable.Free();
        MarkAll();
        const HashRun hashed = RunHashOnly(t);
        QVERIFY(hashed.finished);
        QVERIFY(!hashed.stopped);
        QVERIFY2(hashed.failures.isEmpty(), qPrintable(hashed.failures.join(QLatin1Char('\n'))));
        // Covers the files compared above, so those left out of the Many folder are not looked at
        // here either.
        for (auto it = whileSaving.cbegin(); it != whileSaving.cend(); ++it)
            QCOMPARE(StoredFor(it.key()->id, it.key()->parentId), it.value());
    }

    void rules_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::newRow("SHA-256 and MD5: one record in list order; a second run reads nothing") << TwoCodesInListOrder;
        QTest::newRow("one value from an earlier run: only the missing code") << OnlyMissingCodes;
        QTest::newRow("system file, setting on: no value in either run") << SystemFileIgnored;
        QTest::newRow("archive output: no value") << ZipOutput;
        QTest::newRow("paused scan: no value") << ScanPaused;
        QTest::newRow("deleted folder, live entry: hashed along its chain") << DeletedFolderLiveEntry;
        QTest::newRow("hash-only run stopped during a file: no value for it") << StopDuringFile;
    }

    void rules()
    {
        QFETCH(Rule, rule);
        const QString fs = rule == DeletedFolderLiveEntry ? QStringLiteral("chain") : QStringLiteral("fat");
        QVERIFY(Load(fs));
        MarkAll();
        FoundEntry *frag = FindFile(QStringLiteral("frag.bin"));
        QVERIFY(frag);
        // The inode is found through fls by path: the chain image has the file in folder D, the
        // other one in the root.
        const QByteArray content = Icat(fs, FlsTree(m_images.value(fs))
                                                .value(rule == DeletedFolderLiveEntry ? QStringLiteral("D/frag.bin")
                                                                                      : QStringLiteral("frag.bin"))
                                                .inode);
        // Guards the reference itself: a failed lookup or a failing icat gives other bytes, and
        // the digests below would then be compared with the wrong content.
        QCOMPARE(content.size(), 50000);
        QTemporaryDir dest;
        QSavingFilesThread t;
        CDosPartition *fat = gApp.FatReader;

        switch (rule) {
        case TwoCodesInListOrder: {
            // SHA-256 is put first on purpose, so the record below must follow this list and not
            // some fixed order of the algorithms.
            gApp.HashAlgorithmList = {HashSha256, HashMd5};
            QVERIFY(RunSave(t, dest.path()).failures.isEmpty());
            const StoredValues first = StoredFor(frag->id, frag->parentId);
            QCOMPARE(first, (StoredValues{{{HashSha256, QtHex(content, HashSha256)}, {HashMd5, QtHex(content, HashMd5)}}}));
            // The second run finds every value stored: the source is gone and
            // nothing fails, nothing is read.
            const QString source = fat->SourcePath;
            // The reader now points to a file that doesn't exist, so any attempt to read would
            // fail and show up in the failures or in the error count.
            fat->SourcePath = m_dir.filePath(QStringLiteral("missing.img"));
            gApp.ReadErrorCount = 0;
            MarkAll();
            const HashRun again = RunHashOnly(t);
            // The path goes back before the checks, since a failing one leaves the function at
            // once and would leave the reader without its image.
            fat->SourcePath = source;
            QVERIFY(again.finished);
            QVERIFY2(again.failures.isEmpty(), qPrintable(again.failures.join(QLatin1Char('\n'))));
            QCOMPARE(gApp.ReadErrorCount.load(), 0u);
            QCOMPARE(StoredFor(frag->id, frag->parentId), first);
            break;
        }
        case OnlyMissingCodes:
            // The first run stores MD5 alone. The second asks for MD5 and SHA-1, and the result
            // must be one record with both values, not a second record for the new one.
            gApp.HashAlgorithmList = {HashMd5};
            QVERIFY(RunHashOnly(t).finished);
            gApp.HashAlgorithmList = {HashMd5, HashSha1};
            MarkAll();
            QVERIFY(RunHashOnly(t).finished);
            QCOMPARE(StoredFor(frag->id, frag->parentId),
                     (StoredValues{{{HashMd5, QtHex(content, HashMd5)}, {HashSha1, QtHex(content, HashSha1)}}}));
            break;
        case SystemFileIgnored: {
            // The setting and the file's 0x80 flag have to come together for a file to be left
            // out. after.bin lacks the flag and gets its values in the same run, so hashing itself
            // was on.
            gApp.IgnoreSystemFilesHashOn = 1;
            frag->detailFlags |= 0x80;
            QVERIFY(RunSave(t, dest.path()).finished);
            QVERIFY(!HasValues(frag));
            QVERIFY(HasValues(FindFile(QStringLiteral("after.bin"))));
            MarkAll();
            QVERIFY(RunHashOnly(t).finished);
            QVERIFY(!HasValues(frag));
            frag->detailFlags &= ~0x80;
            break;
        }
        case ZipOutput:
            // The archive is written, which shows that the run did its work, and yet the table
            // stays empty.
            QVERIFY(RunSave(t, dest.path(), 1, 1).finished);
            QVERIFY(QFileInfo::exists(dest.filePath(QStringLiteral("Recovered Data.zip"))));
            QVERIFY(!FileHashTable.head);
            break;
        case ScanPaused:
            // A paused scan holds back the hashing but not the saving: the table stays empty,
            // while the saved copy has the same SHA-256 as the icat bytes.
            gApp.ScanPaused = 1;
            QVERIFY(RunSave(t, dest.path()).failures.isEmpty());
            QVERIFY(!FileHashTable.head);
            QCOMPARE(Sha256(Ci(dest.path(), "#Root/frag.bin")),
                     QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
            break;
        case DeletedFolderLiveEntry: {
            // The folder's own entry marked deleted: its files are saved from
            // consecutive clusters, but hashed by their live entry's chain.
            FoundEntry *folder = nullptr;
            // The folder is found by id among the folder entries, since frag.bin knows its parent
            // by that number alone.
            for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                if (IsFolderEntry(*e) && e->id == frag->parentId)
                    folder = e;
            QVERIFY(folder);
            folder->entryFlags |= kEntryDeleted;
            gApp.HashAlgorithmList = {HashSha256};
            QVERIFY(RunSave(t, dest.path()).finished);
            QCOMPARE(StoredFor(frag->id, frag->parentId), (StoredValues{{{HashSha256, QtHex(content)}}}));
            // The two digests differ because the file is fragmented: reading consecutive clusters
            // from its start runs into the data of after.bin, while the chain jumps over it. With
            // a file in one piece both would be equal and the case would show nothing.
            QVERIFY(Sha256(Ci(dest.path(), "#Root/D/frag.bin")) != QtHex(content).toLower());
            break;
        }
        case StopDuringFile: {
            // The direct connection runs the lambda in the saving thread at the moment it names
            // the file. A queued one would run later in this thread, when the file might already
            // be hashed.
            connect(&t, &QSavingFilesThread::SetProgressMsg3, &t, [](const QString &text) {
                if (text.endsWith(QLatin1String("frag.bin"), Qt::CaseInsensitive))
                    gApp.SavingStopRequested = 1;
            }, Qt::DirectConnection);
            const HashRun r = RunHashOnly(t);
            QVERIFY(r.finished);
            QVERIFY(r.stopped);
            // Part of a file gives no usable digest, so nothing may be stored for it; and a stop
            // on request doesn't count as a failure of the file.
            QVERIFY(!HasValues(frag));
            QVERIFY(r.failures.isEmpty());
            break;
        }
        }
    }

    // During a save run the stop brings the abort question: "Abort
    // Immediately" leaves the file without a value, "Save File && Abort"
    // and "Continue" hash it whole.
    void abortAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("abort immediately") << int(AbortImmediately) << false << true;
        QTest::newRow("after this file") << int(AbortAfterThisFile) << true << true;
        QTest::newRow("continue") << int(AbortContinue) << true << false;
    }

    void abortAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, hashed);
        QFETCH(bool, stopped);
        QVERIFY(Load(QStringLiteral("fat")));
        MarkAll();
        QSavingFilesThread t;
        // Answers the abort question from its script in place of a user, and counts how often it
        // was asked.
        Receiver answers(t);
        answers.abortScript = {answer};
        // Limits the stop request to the first message that names the file. A repeated message
        // would otherwise ask again after "Continue" and break the count of one question.
        bool asked = false;
        connect(&t, &QSavingFilesThread::SetProgressMsg3, &t, [&asked](const QString &text) {
            if (!asked && text.endsWith(QLatin1String("frag.bin"), Qt::CaseInsensitive)) {
                asked = true;
                gApp.SavingStopRequested = 1;
            }
        }, Qt::DirectConnection);
        gApp.HashAlgorithmList = {HashSha256};
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(answers.abortQuestions, 1);
        FoundEntry *frag = FindFile(QStringLiteral("frag.bin"));
        // Both outcomes are read from the data row: whether the file was hashed and whether the
        // run stopped are separate, as the row "after this file" has both.
        QCOMPARE(HasValues(frag), hashed);
        QCOMPARE(r.stopped, stopped);
    }

    // Sectors that cannot be read (the image ends inside the file): no
    // value, and the run summary names the file.
    void unreadableSectors_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::newRow("FAT") << "fat";
        QTest::newRow("exFAT") << "exfat";
        QTest::newRow("NTFS") << "ntfs";
    }

    void unreadableSectors()
    {
        QFETCH(QString, fs);
        Require(fs);
        QVERIFY(Load(fs));
        // The file of 16 KiB or more whose first bytes lie plainly in the
        // image furthest from its start (after the metadata it needs).
        QFile source(m_images.value(fs));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The whole image is held in memory, to be searched for the start of each file and then
        // written out again in part.
        const QByteArray image = source.readAll();
        OracleEntry target;
        qint64 at = -1;
        for (const OracleEntry &f : Files(fs)) {
            // The cut comes 4096 bytes after the file's start, so a file of at least 16384 bytes
            // needs data from beyond it.
            if (!f.entry || f.entry->size < 16384)
                continue;
            const QByteArray head = Icat(fs, f.inode).left(4096);
            // A start of nothing but zeros would match any blank area of the image, so it counts
            // as not found; an empty result from icat ends the same way. Compressed content isn't
            // found either, since its bytes don't stand plainly in the image.
            const qint64 found = head.count('\0') == head.size() ? -1 : image.indexOf(head);
            // The largest offset wins, so the cut removes as little else as possible. The offset
            // must also be a multiple of 512: a match at 1000, with remainder 488, is a chance hit
            // and not the start of a file's data.
            if (found > at && found % 512 == 0) {
                target = f;
                at = found;
            }
        }
        QVERIFY(target.entry);
        const QString cut = m_dir.filePath(QStringLiteral("cut-") + fs + QStringLiteral(".img"));
        QFile::remove(cut);
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps the image up to the file's first 4096 bytes and checks that they were written in
        // full. With a start at 1048576 the new image is 1052672 bytes long.
        QCOMPARE(out.write(image.left(int(at + 4096))), at + 4096);
        out.close();

        // The casts to the shared base class give the three branches one type, so the path can be
        // swapped in the same way for each file system.
        FileSystemReader *reader = fs == QLatin1String("ntfs")    ? static_cast<FileSystemReader *>(gApp.NtfsReader)
                                   : fs == QLatin1String("exfat") ? static_cast<FileSystemReader *>(gApp.ExFatReader)
                                                                  : static_cast<FileSystemReader *>(gApp.FatReader);
        const QString path = reader->SourcePath;
        // The volume was loaded from the whole image and just the source of later reads changes,
        // so the entry being tested is complete and the missing sectors are met while its data is
        // read.
        reader->SourcePath = cut;
        // All marks are cleared and the target alone is checked. Other files could lie beyond the
        // cut too, and their failures would spoil the count of one below.
        MarkAll(0);
        target.entry->treeMark = kMarkChecked;
        QSavingFilesThread t;
        const HashRun r = RunHashOnly(t);
        // Restored before the checks for the same reason as in rules(): a failing check returns at
        // once, and the reader is global.
        reader->SourcePath = path;
        QVERIFY(r.finished);
        QVERIFY(!HasValues(target.entry));
        const QString name = SafeName(target.path.section(QLatin1Char('/'), -1));
        // One failure is expected, and it has to name the file and say that it could not be read.
        // The name passes through SafeName first, because the summary is compared with the name as
        // it is saved, and upper or lower case is ignored.
        QVERIFY2(r.failures.size() == 1 && r.failures.first().contains(name, Qt::CaseInsensitive)
                     && r.failures.first().contains(QLatin1String("could not be read")),
                 qPrintable(r.failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstSavingHashes)
#include "tst_saving_hashes.moc"
