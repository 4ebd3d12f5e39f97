// The file hashing worker on a tree this test writes: every listed file and
// every regular file below a listed folder (hidden ones too; FIFOs and links
// passed over), values equal to md5sum, sha256sum and openssl's SHA-3, the
// numbers, the order of the signals, stops and files that cannot be read.
#include "ProgramOutput.h"
#include "core/GlobalApp.h"
#include "forensic/hashing/ThreadForensicHash.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Everything the worker said, in the order it said it (recorded in its
// thread, read once it has ended).
struct Said
{
    // One digest as the worker reported it. A file listed twice, or reached both directly and
    // through its folder, gives separate entries here, which is why values is a list and not a
    // map.
    struct Value
    {
        QString path;
        QString hex;
        uint code;
        int index;
        // The signal carries a ulong. Cutting it to 32 bits lets the tests compare with
        // quint32(-3), which is 4294967293, whatever the width of ulong on the platform.
        quint32 number;
    };
    // Taken by the slots when they write. ByPath, Infos and the tests read without it, so they may
    // run only after the worker's wait has returned.
    QMutex lock;
    QStringList events; // "max N", "info PATH", "value PATH CODE", "progress I", "unreadable PATH", "end B"
    QList<Value> values;
    QList<QPair<QString, QString>> unreadable; // path, reason
    QList<quint32> unreadableNumbers;

    // Call this before the start and once per worker: a second call would record each signal
    // twice. The lambdas hold this object's address, so it must stay in place while the worker can
    // still emit. Nothing is cleared between runs, so a second run on the same worker appends to
    // the first.
    void Attach(ThreadForensicHash &worker)
    {
        // A direct slot runs in the thread that emits. The worker object belongs to the test's
        // thread, so an automatic connection would queue the calls there, where no event loop runs
        // during wait, and the lists would still be empty when checked.
        const auto direct = Qt::DirectConnection;
        QObject::connect(&worker, &ThreadForensicHash::OnMaxProgressForHash, &worker,
                         [this](ulong n) { Add(QStringLiteral("max %1").arg(n)); }, direct);
        QObject::connect(&worker, &ThreadForensicHash::OnHashProgressValue, &worker,
                         [this](ulong i) { Add(QStringLiteral("progress %1").arg(i)); }, direct);
        QObject::connect(&worker, &ThreadForensicHash::OnHashProgressInfo, &worker,
                         [this](const QString &p) { Add(QStringLiteral("info ") + p); }, direct);
        QObject::connect(&worker, &ThreadForensicHash::OnHashSuccessResult, &worker,
                         [this](bool aborted) { Add(QStringLiteral("end %1").arg(aborted)); }, direct);
        QObject::connect(
            &worker, &ThreadForensicHash::OnAddingHashValueToItem, &worker,
            [this](const QString &p, const QString &hex, uint code, int index, ulong number) {
                QMutexLocker locker(&lock);
                events << QStringLiteral("value %1 %2").arg(p).arg(code);
                values.append({p, hex, code, index, quint32(number)});
            },
            direct);
        QObject::connect(
            &worker, &ThreadForensicHash::OnFileUnreadable, &worker,
            [this](const QString &p, ulong number, const QString &why) {
                QMutexLocker locker(&lock);
                events << QStringLiteral("unreadable ") + p;
                unreadable.append({p, why});
                unreadableNumbers << quint32(number);
            },
            direct);
    }
    void Add(const QString &event)
    {
        QMutexLocker locker(&lock);
        events << event;
    }
    // path -> code -> hex
    QHash<QString, QMap<uint, QString>> ByPath() const
    {
        // A path hashed twice collapses into one entry, the later hex replacing the earlier.
        // Counts must therefore be checked on values itself.
        QHash<QString, QMap<uint, QString>> map;
        for (const Value &v : values)
            map[v.path][v.code] = v.hex;
        return map;
    }
    // Holds the listed entries as well as the files found below them, since the worker announces
    // both in the same way.
    QStringList Infos() const
    {
        QStringList infos;
        for (const QString &e : events)
            if (e.startsWith(QLatin1String("info ")))
                infos << e.mid(5);
        return infos;
    }
};

// Runs the worker over `paths` with `codes` and waits for its end.
void Run(ThreadForensicHash &worker, const QStringList &paths, const QList<quint8> &codes)
{
    // The choice of algorithms travels through the global object and not as an argument, so it has
    // to be set before the start.
    gApp.HashAlgorithmList = codes;
    worker.StartHashing(paths);
    // The limit is two minutes. A successful wait also means that everything the worker thread
    // recorded can now be read without the lock.
    QVERIFY(worker.wait(120000));
}

// The digests of a tool printing "HEX  PATH" lines, by path.
QHash<QString, QString> ToolSums(const QString &tool, const QStringList &args, const QStringList &files)
{
    // Digests are turned to upper case because the tests compare them letter by letter with the
    // worker's hex.
    QHash<QString, QString> sums;
    int code = -1;
    const QString out = RunProgram(tool, args + files, &code);
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // openssl: "SHA3-256(path)= hex"; coreutils: "hex  path"
        if (line.contains(QLatin1String(")= "))) {
            // Searching for the first "(" and the last ")= " keeps a path with brackets of its own
            // whole. In "SHA3-256(/t/a)= 0f" open is 8 and close is 13, so the path is the 4
            // characters from 9 and the digest starts at 16.
            const int open = line.indexOf(QLatin1Char('('));
            const int close = line.lastIndexOf(QLatin1String(")= "));
            sums.insert(line.mid(open + 1, close - open - 1), line.mid(close + 3).toUpper());
        } else {
            // The first double space ends the digest, as hex holds no spaces; later ones belong to
            // the path. "0f  /t/a" has its gap at 2, so the path starts at 4.
            const int gap = line.indexOf(QLatin1String("  "));
            sums.insert(line.mid(gap + 2), line.left(gap).toUpper());
        }
    }
    return sums;
}

// A device over a real file that asks for a stop after `stopAfterReads`
// reads, or comes back short from byte `shortAt` on; it records the sizes
// it was asked for.
class WatchedFile : public QFile
{
public:
    // A value of -1 for stopAfterReads or shortAt switches that behaviour off, and a null asked
    // records nothing. The list stays the caller's and must outlive the device.
    WatchedFile(const QString &path, int stopAfterReads, qint64 shortAt, QList<qint64> *asked)
        : QFile(path), m_stopAfter(stopAfterReads), m_shortAt(shortAt), m_asked(asked)
    {
    }

protected:
    // QIODevice calls this for the actual reads. The openers use Unbuffered so that max is the
    // size the worker asked for; with a buffer, a request for 1 byte could arrive here as a whole
    // buffer's worth.
    qint64 readData(char *data, qint64 max) override
    {
        if (m_asked)
            m_asked->append(max);
        // With a limit of 3, reads 1 to 3 pass and the fourth raises the flag. That read still
        // delivers its data, so the worker can notice the stop only afterwards. Reads are not
        // counted when the limit is negative.
        if (m_stopAfter >= 0 && ++m_reads > m_stopAfter)
            gApp.ScanStopRequested = 1;
        // With shortAt 1000, a 4 MiB request at position 0 is cut to 1000 bytes, and the next one,
        // at position 1000, to 0. The file's size() still tells the full length, so the data ends
        // before the promised size.
        if (m_shortAt >= 0)
            max = qMax<qint64>(0, qMin(max, m_shortAt - pos()));
        return max == 0 ? 0 : QFile::readData(data, max);
    }

private:
    int m_stopAfter;
    qint64 m_shortAt;
    QList<qint64> *m_asked;
    int m_reads = 0;
};

} // namespace

// The tree is built once and shared by the tests, which only read it. The global object is shared
// too, so each test relies on cleanup having reset it.
class TestForensicHash : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void treeAgainstTools();
    void sha3InChoiceOrder();
    void noAlgorithms();
    void chunks_data();
    void chunks();
    void stopInsideLargeFile();
    void stopBeforeStart();
    void unreadableFiles();
    void secondStartWaitsForTheFirst();

private:
    QString P(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
    void Write(const QString &relative, qint64 size);

    // Removes the whole tree when the test object is destroyed.
    QTemporaryDir m_dir;
    QStringList m_treeFiles; // every regular file below "tree"
};

// Fills a file with pseudo-random bytes seeded from its size, so a given size has the same content
// on each run. Size 0 skips the loop and leaves an empty file.
void TestForensicHash::Write(const QString &relative, qint64 size)
{
    QDir().mkpath(QFileInfo(P(relative)).absolutePath());
    QFile f(P(relative));
    QVERIFY(f.open(QIODevice::WriteOnly));
    QRandomGenerator random(quint32(size) ^ 0x5a17u);
    // May start uninitialised, because the whole block is filled before each write, even when only
    // part of it is written.
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 left = size; left > 0;) {
        const int n = int(qMin<qint64>(left, block.size()));
        // fillRange counts 32-bit words, not bytes, hence the division by 4: 262144 words for the
        // 1 MiB block.
        random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        QCOMPARE(f.write(block.constData(), n), qint64(n));
        left -= n;
    }
}

void TestForensicHash::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The sizes sit around the chunk limit: nothing, one byte, exactly one chunk and one byte
    // more. large.bin is 25 chunks long and lies outside "tree", so walking the tree does not hash
    // it.
    const QList<QPair<QString, qint64>> files = {
        {"tree/empty.bin", 0},
        {"tree/one.bin", 1},
        {"tree/four.bin", ThreadForensicHash::kChunkBytes},
        {"tree/four_plus.bin", ThreadForensicHash::kChunkBytes + 1},
        {"tree/.hidden", 777},
        {"tree/a/b/c/deep.txt", 12345},
        {"tree/a/.secret/inside.dat", 99},
        {"tree/Документы/отчёт.txt", 3000},
        {"tree/写真/画像.jpg", 4096},
        {"large.bin", 100LL << 20},
    };
    for (const auto &file : files) {
        Write(file.first, file.second);
        if (file.first.startsWith(QLatin1String("tree/")))
            m_treeFiles << P(file.first);
    }
    QVERIFY(QDir().mkpath(P("tree/emptyfolder")));
    // Opening a FIFO for reading blocks until a writer comes, so a worker that did not pass it
    // over would hang until the wait in Run gives up.
    QCOMPARE(::mkfifo(QFile::encodeName(P("tree/a/fifo")).constData(), 0600), 0);
    // Reading through this link would never reach an end. The next link leads to a regular file,
    // so following it would show up as an extra entry.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), P("tree/a/zero")));
    QVERIFY(QFile::link(P("tree/one.bin"), P("tree/a/link_to_one")));
    QVERIFY(QDir().mkpath(P("empty_listed")));
}

// QtTest calls this after each test function, also after a failed one, so a leftover stop flag
// cannot abort the next run.
void TestForensicHash::cleanup()
{
    gApp.ScanStopRequested = 0;
    gApp.WorkerBusy = 0;
    gApp.HashAlgorithmList.clear();
}

void TestForensicHash::treeAgainstTools()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    // Four kinds of entry: a folder, a file that also lies in that folder, a path that does not
    // exist and a folder with nothing in it.
    const QStringList listed = {P("tree"), P("tree/one.bin"), P("missing"), P("empty_listed")};
    Run(worker, listed, {2, 5});
    QCOMPARE(gApp.WorkerBusy.load(), quint8(0));

    // Every regular file of the tree once, the directly listed one twice,
    // under its two paths' numbers; the FIFO and the links not at all.
    const QStringList infos = said.Infos();
    for (const QString &file : m_treeFiles)
        QVERIFY2(infos.count(file) == (file == P("tree/one.bin") ? 2 : 1), qPrintable(file));
    for (const char *skipped : {"tree/a/fifo", "tree/a/zero", "tree/a/link_to_one"})
        QVERIFY2(!infos.contains(P(QLatin1String(skipped))), skipped);
    // 4 listed entries and 9 files below "tree" make 13. The listed one.bin is announced once as
    // an entry, not again as a file.
    QCOMPARE(infos.size(), listed.size() + m_treeFiles.size());

    const QHash<QString, QString> md5 = ToolSums(QStringLiteral("md5sum"), {}, m_treeFiles);
    const QHash<QString, QString> sha = ToolSums(QStringLiteral("sha256sum"), {}, m_treeFiles);
    // value() gives an empty string for a path it lacks, so this makes sure md5sum answered for
    // each file before the digests are compared.
    QCOMPARE(md5.size(), m_treeFiles.size());
    const auto byPath = said.ByPath();
    for (const QString &file : m_treeFiles) {
        QCOMPARE(byPath.value(file).value(2), md5.value(file));
        QCOMPARE(byPath.value(file).value(5), sha.value(file));
    }

    // Numbers from -3 down, one per hashed file, both values of a file one
    // after the other in the choice's order.
    QCOMPARE(said.values.size(), 2 * (m_treeFiles.size() + 1));
    for (int i = 0; i < said.values.size(); i += 2) {
        const Said::Value &first = said.values.at(i), &second = said.values.at(i + 1);
        // i / 2 is the file's place in the run: values 0 and 1 carry -3, and values 18 and 19
        // carry -12, both wrapped to unsigned.
        QCOMPARE(first.number, quint32(-3 - i / 2));
        QCOMPARE(second.number, first.number);
        QCOMPARE(second.path, first.path);
        QCOMPARE(first.code, 2u);
        QCOMPARE(first.index, 0);
        QCOMPARE(second.code, 5u);
        QCOMPARE(second.index, 1);
    }
    // The two entries after one.bin, the missing path and the empty folder, yield no values.
    QCOMPARE(said.values.last().path, P("tree/one.bin"));

    // The maximum first, each entry announced before its files, a progress
    // value after it, the end last.
    QCOMPARE(said.events.first(), QStringLiteral("max 4"));
    QCOMPARE(said.events.last(), QStringLiteral("end 0"));
    QStringList progress;
    for (const QString &e : said.events)
        if (e.startsWith(QLatin1String("progress ")))
            progress << e;
    QCOMPARE(progress, QStringList({"progress 0", "progress 1", "progress 2", "progress 3"}));
    // Nothing comes between the missing path's announcement and its progress value. It is not
    // reported as unreadable either.
    QCOMPARE(said.events.indexOf(QStringLiteral("info ") + P("missing")) + 1,
             said.events.indexOf(QStringLiteral("progress 2")));
    QVERIFY(said.unreadable.isEmpty());
}

void TestForensicHash::sha3InChoiceOrder()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    const QStringList files = {P("tree/a/b/c/deep.txt"), P("tree/four_plus.bin")};
    Run(worker, files, {9, 10});
    const QHash<QString, QString> sha384 = ToolSums(QStringLiteral("openssl"), {"dgst", "-sha3-384"}, files);
    const QHash<QString, QString> sha256 = ToolSums(QStringLiteral("openssl"), {"dgst", "-sha3-256"}, files);
    QCOMPARE(said.values.size(), 4);
    for (int i = 0; i < 4; i += 2) {
        QCOMPARE(said.values.at(i).code, 9u);
        QCOMPARE(said.values.at(i).hex, sha384.value(said.values.at(i).path));
        QCOMPARE(said.values.at(i + 1).code, 10u);
        // Looks up the path of value i, not i + 1, so the check also fails if the two digests of a
        // pair belong to different files.
        QCOMPARE(said.values.at(i + 1).hex, sha256.value(said.values.at(i).path));
    }
}

void TestForensicHash::noAlgorithms()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    // With an empty choice the worker still walks the folder, announces its files and ends
    // normally; only the values are absent.
    Run(worker, {P("tree/one.bin"), P("tree/a")}, {});
    QVERIFY(said.values.isEmpty());
    QCOMPARE(said.events.first(), QStringLiteral("max 2"));
    QVERIFY(said.events.contains(QStringLiteral("progress 1")));
    QVERIFY(said.Infos().contains(P("tree/a/b/c/deep.txt")));
    QCOMPARE(said.events.last(), QStringLiteral("end 0"));
}

void TestForensicHash::chunks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<qint64>>("reads");
    const qint64 chunk = ThreadForensicHash::kChunkBytes;
    // A single read means the worker stops at the known size and does not ask once more to find
    // the end of the file.
    QTest::newRow("4 MiB in one read") << QStringLiteral("tree/four.bin") << QList<qint64>{chunk};
    QTest::newRow("4 MiB + 1 in two") << QStringLiteral("tree/four_plus.bin") << QList<qint64>{chunk, 1};
    QTest::newRow("empty: none") << QStringLiteral("tree/empty.bin") << QList<qint64>{};
}

void TestForensicHash::chunks()
{
    QFETCH(QString, file);
    QFETCH(QList<qint64>, reads);
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    QList<qint64> asked;
    // The opener must return a device that is already open, or null for a file that cannot be
    // opened. It is set before the start, and asked is read only after Run has waited.
    worker.SetFileOpener([&asked](const QString &path) -> std::unique_ptr<QIODevice> {
        auto f = std::make_unique<WatchedFile>(path, -1, -1, &asked);
        if (!f->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return nullptr;
        return f;
    });
    Run(worker, {P(file)}, {2});
    QCOMPARE(asked, reads);
    // Holds for the empty file too: it is never read, yet it gets the digest of empty input,
    // unlike a file that cannot be read.
    QCOMPARE(said.values.size(), 1);
    QCOMPARE(said.values.first().hex, ToolSums(QStringLiteral("md5sum"), {}, {P(file)}).value(P(file)));
}

void TestForensicHash::stopInsideLargeFile()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    worker.SetFileOpener([this](const QString &path) -> std::unique_ptr<QIODevice> {
        // The 100 MiB file asks for the stop at its fourth chunk.
        auto f = std::make_unique<WatchedFile>(path, path == P("large.bin") ? 3 : -1, -1, nullptr);
        if (!f->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return nullptr;
        return f;
    });
    Run(worker, {P("tree/one.bin"), P("large.bin"), P("tree/four.bin")}, {2, 5});
    // The first file's values stay; the large one has none; the third is
    // never reached; the large one's progress value and the aborted end follow.
    QCOMPARE(said.values.size(), 2);
    QCOMPARE(said.values.first().path, P("tree/one.bin"));
    const int large = said.events.indexOf(QStringLiteral("info ") + P("large.bin"));
    QVERIFY(large > 0);
    // Everything after the announcement is compared, so this also shows that a stopped file is not
    // reported as unreadable.
    QCOMPARE(said.events.mid(large + 1), QStringList({"progress 1", "end 1"}));
    // The worker itself has to lower the flag at its end. This is checked here because cleanup
    // would hide it.
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
}

void TestForensicHash::stopBeforeStart()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    gApp.ScanStopRequested = 1;
    Run(worker, {P("tree/one.bin")}, {2});
    // A stop that is already pending suppresses even the maximum and the first announcement.
    QCOMPARE(said.events, QStringList({"end 1"}));
    QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
    // The next run starts clear.
    Run(worker, {P("tree/one.bin")}, {2});
    QCOMPARE(said.values.size(), 1);
}

void TestForensicHash::unreadableFiles()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    worker.SetFileOpener([this](const QString &path) -> std::unique_ptr<QIODevice> {
        if (path == P("tree/one.bin"))
            return nullptr; // refused, as a file without read permission is
        // four_plus.bin opens normally but delivers only its first 1000 of 4194305 bytes.
        auto f = std::make_unique<WatchedFile>(path, -1, path == P("tree/four_plus.bin") ? 1000 : -1, nullptr);
        if (!f->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return nullptr;
        return f;
    });
    Run(worker, {P("tree/one.bin"), P("tree/four_plus.bin"), P("tree/a/b/c/deep.txt")}, {2, 5});
    // No digest of nothing or of zeros: the two get a sentence and a number.
    QCOMPARE(said.unreadable.size(), 2);
    QCOMPARE(said.unreadable.at(0).first, P("tree/one.bin"));
    QVERIFY(said.unreadable.at(0).second.contains(QLatin1String("could not be opened")));
    QCOMPARE(said.unreadable.at(1).first, P("tree/four_plus.bin"));
    QVERIFY2(said.unreadable.at(1).second.contains(QLatin1String("byte 1000 of 4194305")),
             qPrintable(said.unreadable.at(1).second));
    // An unreadable file uses up a number like a hashed one, so the readable third file gets -5.
    QCOMPARE(said.unreadableNumbers, QList<quint32>({quint32(-3), quint32(-4)}));
    QCOMPARE(said.values.size(), 2);
    QCOMPARE(said.values.first().path, P("tree/a/b/c/deep.txt"));
    QCOMPARE(said.values.first().number, quint32(-5));
    // Unreadable files do not make the run an aborted one.
    QCOMPARE(said.events.last(), QStringLiteral("end 0"));
}

void TestForensicHash::secondStartWaitsForTheFirst()
{
    ThreadForensicHash worker;
    Said said;
    said.Attach(worker);
    // Run is not used here because it would wait between the two starts. The 100 MiB file comes
    // first to keep the worker busy when the second start arrives.
    gApp.HashAlgorithmList = {2};
    worker.StartHashing({P("large.bin")});
    worker.StartHashing({P("tree/one.bin")});
    QVERIFY(worker.wait(120000));
    // Both runs end unaborted, so the second start neither cancels the first nor gets dropped.
    QCOMPARE(said.events.count(QStringLiteral("end 0")), 2);
    QCOMPARE(said.values.size(), 2);
    QCOMPARE(said.values.at(0).path, P("large.bin"));
    QCOMPARE(said.values.at(1).path, P("tree/one.bin"));
    // Each run numbers its files from -3.
    QCOMPARE(said.values.at(1).number, quint32(-3));
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestForensicHash)
#include "tst_forensic_hash.moc"
