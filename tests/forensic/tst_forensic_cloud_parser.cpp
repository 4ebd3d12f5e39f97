// The AFF4-L container reader against the containers of
// tests/fixtures/make_logical_image.py: Info-ZIP `zip -0 -X` and `-fz`
// (ZIP64 end record, local sizes in the ZIP64 extra field) and the
// script's own writer (local-header offsets in the ZIP64 extra field).
// unzip -t accepts every container; the streams come in the order the
// script lists them with their true sizes, their members at the offsets
// and sizes `zipinfo -v` gives, and every extracted stream equals its
// source file by sha256. The case details are the script's, the token
// never reaches a log line, and containers that are none (description
// first, "/" names, a ZIP comment) or are damaged give a defined part and
// are never written.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "forensic/image/ForensicCloudParser.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ThreadForensicImageParser.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "model/FoundEntry.h"
#include "tests/support/FixtureRun.h"
#include "tests/support/HashOracle.h"
#include "tests/support/ProgramOutput.h"
#include "tests/support/SignalFromThread.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One row of a .streams listing, in the column order of the file: name, true size, SHA-256 as
// lower-case hex, fragmented flag and number of data segments. The rows are the expected values
// that the analysed stream table is held against.
struct StreamLine
{
    QString name;
    quint64 size = 0;
    QByteArray sha256;
    int fragmented = 0;
    int segments = 0;
};

// A row must have exactly five tab-separated columns. Anything else, such as the empty piece after
// the final newline, is passed over. A listing that cannot be opened gives an empty list, so
// indexesStreams compares the count with 9 before it looks at any row.
QList<StreamLine> ReadStreams(const QString &path)
{
    QList<StreamLine> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() == 5)
            out << StreamLine{QString::fromUtf8(c[0]), c[1].toULongLong(), c[2], c[3].toInt(), c[4].toInt()};
    }
    return out;
}

// Splits each line at its first tab only, so a value may itself hold tabs. A line without a tab or
// with an empty key is dropped, which also covers the empty piece after the last newline.
QMap<QString, QString> ReadDetails(const QString &path)
{
    QMap<QString, QString> out;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (const int tab = line.indexOf('\t'); tab > 0)
                out.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
    return out;
}

// Member name to (local-header offset, compressed size) as zipinfo -v reports them.
QMap<QString, QPair<qint64, qint64>> ZipinfoMembers(const QString &zip)
{
    // Entries are filled piecemeal: the name is met first, and the offset and size lines that
    // follow are booked under it until the next entry heading. operator[] creates the pair on
    // first use.
    QMap<QString, QPair<qint64, qint64>> out;
    const QStringList lines = RunProgram(QStringLiteral("zipinfo"), {QStringLiteral("-v"), zip}).split('\n');
    // Takes the first run of digits that follows a colon and white space, so a unit printed after
    // the number does no harm.
    static const QRegularExpression number(QStringLiteral(":\\s+(\\d+)"));
    QString name;
    for (int i = 0; i < lines.size(); ++i) {
        // The size test below looks at the start of the trimmed line, because "uncompressed size:"
        // contains "compressed size:" and a plain search would let the later line overwrite the
        // wanted number.
        const QString &l = lines.at(i);
        // The inner loop moves the outer index: += 2 steps over the heading and the rule under it,
        // and the outer loop then goes on from the name line. Without the shared index the name
        // lines would be read again as attributes.
        if (l.startsWith(QLatin1String("Central directory entry #"))) {
            // The name is the first line after the rule that is no remark.
            for (i += 2; i < lines.size(); ++i) {
                const QString t = lines.at(i).trimmed();
                if (!t.isEmpty() && !t.startsWith(QLatin1String("There are an extra")))
                    break;
            }
            // value() gives an empty string when the output ended before a name was found, where
            // at() would be out of range.
            name = lines.value(i).trimmed();
        } else if (l.contains(QLatin1String("offset of local header from start of archive:")))
            out[name].first = number.match(l).captured(1).toLongLong();
        else if (l.trimmed().startsWith(QLatin1String("compressed size:")))
            out[name].second = number.match(l).captured(1).toLongLong();
    }
    return out;
}

// Overwrites bytes in place. ReadWrite does not truncate, so the file keeps its length and every
// other offset taken from zipinfo or image.members stays valid, as long as the patch lies inside
// the file.
bool Patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

// Low byte first, as ZIP headers and the chunk index store their numbers: 40000 is 0x9C40 and
// becomes 40 9C 00 00.
QByteArray Le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

int CountDrives()
{
    int n = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        ++n;
    return n;
}

// A snapshot for access by position. The items still belong to gApp.CloudFileList, so the pointers
// are good only until that list is freed or built anew.
QList<const CloudFileItem *> Streams()
{
    QList<const CloudFileItem *> out;
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next)
        out << i;
    return out;
}

// Counts the fragment chain, one node for each data segment. An unfragmented stream with data has
// a single node.
int Segments(const CloudFileItem *i)
{
    int n = 0;
    for (const CloudFileFragment *f = i->fragments; f; f = f->next)
        ++n;
    return n;
}

// Filled by CaptureMessage, which as a plain function pointer cannot carry state of its own. The
// test that installs it clears the list first.
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

// Puts the category in front of the text, so filters can match either. While it is installed
// nothing is passed on to the previous handler, so captured messages do not reach the test output.
void CaptureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_logLines << QString::fromLatin1(context.category) + QLatin1Char(' ') + text;
    Q_UNUSED(type);
}

} // namespace

// The tests share one set of containers, made once in m_dir, and the program-wide state: the
// stream table, the drive list and the parser. A test that damages a container therefore works on
// a copy in a folder of its own, and cleanup() empties the table and the drive list after each
// row.
class TstForensicCloudParser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The streams of `container` analysed as the parse thread does, each
    // given id = its place + 1 and parent 1 (as the tree build would), and
    // extracted: the extracted files' bytes.
    QList<QByteArray> AnalyseAndExtract(const QString &container, QList<ContentFeedResult> *results = nullptr)
    {
        // The returned count is not looked at here: an image without streams simply gives an empty
        // list, and callers judge the table through Streams().
        AnalyseProgramCloudImage(container);
        QList<QByteArray> out;
        quint32 id = 1;
        for (CloudFileItem *i = gApp.CloudFileList; i; i = i->next) {
            // Incremented before use, so the first stream gets 2, the next 3 and so on. Extraction
            // looks a stream up by its id and parent id, so the pairs have to differ or two
            // entries would lead to the same data.
            i->id = ++id;
            i->parentId = 1;
        }
        // Removed when the function returns, which is why the extracted bytes are read into memory
        // and no paths are handed out.
        QTemporaryDir dest;
        for (const CloudFileItem *i : Streams()) {
            FoundEntry e{};
            e.id = i->id;
            e.parentId = i->parentId;
            ContentFeedResult r;
            const QString to = dest.filePath(QString::number(i->id));
            // QCOMPARE leaves by a bare return, which a function with a return value cannot
            // contain, hence the void lambda. A mismatch is recorded as a failure, but the loop
            // goes on with the next stream.
            [&] { QCOMPARE(ProgramCloudParser().ExtractCloudFileToPath(&e, to, &r), to); }();
            QFile f(to);
            // Adds one element per stream even when the file cannot be opened, so bytes[k] stays
            // matched to streams[k]. The marker text is not empty, so a file that was never made
            // cannot pass for the extraction of an empty stream.
            out << (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing"));
            if (results)
                *results << r;
        }
        return out;
    }

private slots:
    // A skip or failure here keeps all the tests from running. The lz4 message is looked at before
    // the script's result is verified, so a missing Python module counts as a skip and not as a
    // failure.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char *tool : {"zip", "unzip", "zipinfo"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("Info-ZIP zip and unzip are needed");
        QString error;
        const bool made = RunFixtureScript(QStringLiteral("make_logical_image.py"), {m_dir.path()}, 120000, &error);
        if (error.contains(QLatin1String("No module named 'lz4'")))
            QSKIP("python3-lz4 is needed");
        QVERIFY2(made, qPrintable(error));
    }

    // Runs after every data row, also when a check has returned early, so the CountDrives() and
    // Streams() checks start from empty lists.
    void cleanup()
    {
        ProgramCloudParser().FreeStreams();
        FreeGlobalDriveList();
    }

    // Every container the oracle accepts gives the script's streams, at
    // zipinfo's offsets, each extracted equal to its source; and one Drive.
    void indexesStreams_data()
    {
        // The first two containers hold the same streams packed in different ways and share one
        // listing. The third comes from the script's own writer and has its own.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("listing");
        QTest::newRow("zip -0 -X") << "image.zip" << "image.streams";
        QTest::newRow("zip -0 -X -fz (ZIP64 record, local sizes)") << "image_fz.zip" << "image.streams";
        QTest::newRow("ZIP64 local-header offsets") << "image_z64.zip" << "image_z64.streams";
    }

    void indexesStreams()
    {
        QFETCH(QString, container);
        QFETCH(QString, listing);
        const QString zip = Path(container);
        int code = -1;
        const QString tested = RunProgram(QStringLiteral("unzip"), {QStringLiteral("-t"), zip}, &code);
        QVERIFY2(code == 0 && tested.contains(QLatin1String("No errors detected")), qPrintable(tested));
        // Taken before the analysis and compared at the very end: neither indexing nor extracting
        // may change a byte of the container.
        const QByteArray before = FileSha256(zip);
        const QList<StreamLine> expected = ReadStreams(Path(listing));
        QCOMPARE(expected.size(), 9);

        // The checks below go by position: expected[k], streams[k], bytes[k] and results[k]
        // describe the same stream, so the table's order is tested along with its contents.
        QList<ContentFeedResult> results;
        const QList<QByteArray> bytes = AnalyseAndExtract(zip, &results);
        const QList<const CloudFileItem *> streams = Streams();
        QCOMPARE(streams.size(), expected.size());
        const auto members = ZipinfoMembers(zip);
        // Shows that zipinfo's output was understood. value() returns (0, 0) for an unknown name,
        // and a member at offset 0 would then match by accident.
        QVERIFY(members.size() > 20);
        for (int k = 0; k < streams.size(); ++k) {
            const CloudFileItem *s = streams[k];
            const StreamLine &e = expected[k];
            QCOMPARE(s->name, e.name);
            QCOMPARE(s->size, e.size);
            QCOMPARE(int(s->fragmented), e.fragmented);
            QCOMPARE(Segments(s), e.segments);
            // The left side is lowered and the listing is not, so the listing must hold lower-case
            // digests.
            QVERIFY2(QtHex(bytes[k]).toLower() == e.sha256, qPrintable(e.name));
            // noindex.bin has no index member, so its result need not count as whole. Its bytes
            // still have to equal the source.
            QVERIFY2(results[k].Whole() || e.name == QLatin1String("noindex.bin"), qPrintable(e.name));
            int segment = 0;
            for (const CloudFileFragment *f = s->fragments; f; f = f->next, ++segment) {
                // Rebuilds the member name the container uses. Spaces are stored as %20, so "My
                // Photos\a b.jpg" is looked up as "My%20Photos\a%20b.jpg\00000000", while segment
                // 1 of "logs\big.log" is "logs\big.log\data\00000001".
                QString member = QString(e.name).replace(QLatin1Char(' '), QLatin1String("%20"));
                member += e.fragmented ? QStringLiteral("\\data\\%1").arg(segment, 8, 10, QLatin1Char('0'))
                                       : QStringLiteral("\\00000000");
                // Segment numbers have to run from 0 without gaps in list order, since the member
                // name is built from the running counter.
                QCOMPARE(int(f->segment), segment);
                QCOMPARE(f->dataHeaderOffset, members.value(member).first);
                if (e.name == QLatin1String("noindex.bin")) {
                    QCOMPARE(f->indexLength, 0u);
                    continue;
                }
                const QString index = member + QStringLiteral(".index");
                // Asked for by name first, because the two comparisons that follow would otherwise
                // run against the (0, 0) of an unknown member.
                QVERIFY2(members.contains(index), qPrintable(index));
                QCOMPARE(f->indexHeaderOffset, members.value(index).first);
                QCOMPARE(qint64(f->indexLength), members.value(index).second);
            }
        }
        // The image's Drive: a volume image of the container.
        QCOMPARE(CountDrives(), 1);
        const Drive *d = gApp.DriveList;
        QCOMPARE(d->Kind, quint8(DriveKindVolumeImage));
        QCOMPARE(d->Id, quint16(0));
        QCOMPARE(d->GetImagePath(), zip);
        QCOMPARE(d->GetDisplayName(), container);
        const VolumeRecord *v = d->Volume();
        QVERIFY(v);
        QCOMPARE(v->GetFsName(), QStringLiteral("Cloud"));
        QCOMPARE(v->FileSysKind, quint8(FileSysLogicalImage));
        QCOMPARE(v->CloudItemKind, quint8(8));
        // Whole 512-byte sectors, rounded down: a container of 1,300 bytes counts 2 sectors, and
        // the last 276 bytes are not counted.
        QCOMPARE(qint64(v->SectorCount), QFileInfo(zip).size() / 512);
        QCOMPARE(qint64(v->EndSector), qint64(v->SectorCount));
        QCOMPARE(FileSha256(zip), before);
    }

    // The parse thread analyses an AFF4-L image as the pages start it: the
    // stream table and the container's one Drive, the job's end told.
    void parseThreadAnalysesContainer()
    {
        // The spy is connected before the job starts, so an early signal is not lost. wait() then
        // lets the thread end before the global lists are read, since the thread fills them.
        ThreadForensicImageParser thread;
        QSignalSpy finished(&thread, &ThreadForensicImageParser::FinishImageParse);
        thread.StartParse(ForensicImageLogical, Path(QStringLiteral("image.zip")));
        QVERIFY(SeenFromThread(finished, 60000));
        QVERIFY(thread.wait(60000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(Streams().size(), 9);
        QCOMPARE(CountDrives(), 1);
        QCOMPARE(gApp.DriveList->Volume()->GetFsName(), QStringLiteral("Cloud"));
        QCOMPARE(gApp.WorkerBusy.load(), quint8(0));
    }

    // A found file the table does not hold and a destination that cannot
    // be made: the path comes back, nothing is written, the reason is set.
    void extractsNothingUnknown()
    {
        // The table is filled first, so the lookup fails because the id is unknown and not because
        // there are no streams.
        AnalyseProgramCloudImage(Path(QStringLiteral("image.zip")));
        FoundEntry stranger{};
        stranger.id = 77777;
        QTemporaryDir dest;
        ContentFeedResult r;
        const QString to = dest.filePath(QStringLiteral("x"));
        QCOMPARE(ProgramCloudParser().ExtractCloudFileToPath(&stranger, to, &r), to);
        QVERIFY(r.broken);
        // QFileInfo gives size 0 for a missing file as well as for an empty one, so either outcome
        // is accepted here.
        QCOMPARE(QFileInfo(to).size(), qint64(0));
        const QString nowhere = dest.filePath(QStringLiteral("no/such/folder/x"));
        QCOMPARE(ProgramCloudParser().ExtractCloudFileToPath(gApp.CloudFileList ? &stranger : nullptr, nowhere, &r),
                 nowhere);
        QVERIFY(r.broken && !QFileInfo::exists(nowhere));
    }

    void gathersDetails_data()
    {
        // An expected value that starts with "@" names a .details file, other text is a list of
        // key=value pairs parted by commas, and an empty one means no details at all. `accepted`
        // stands apart from it: the DOCTYPE and 600-byte-name containers are searched, yet give no
        // details.
        QTest::addColumn<QString>("container");
        QTest::addColumn<QString>("expected"); // a details file, or key=value pairs
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zip -0 -X") << "image.zip" << "@image.details" << true;
        QTest::newRow("zip -fz") << "image_fz.zip" << "@image.details" << true;
        QTest::newRow("ZIP64 offsets, array manifest") << "image_z64.zip" << "@image_z64.details" << true;
        QTest::newRow("description first") << "desc_first.zip" << "" << false;
        QTest::newRow("AFF4 standard names") << "standard.zip" << "" << false;
        QTest::newRow("ZIP comment") << "comment.zip" << "" << false;
        QTest::newRow("export with DOCTYPE and entities") << "doctype.zip" << "" << true;
        QTest::newRow("broken JSON manifest") << "bad_json.zip" << "av=2" << true;
        QTest::newRow("600-byte name") << "long_name.zip" << "" << true;
    }

    // The details, and no log line that holds the token (the reader's debug
    // lines switched on and captured).
    void gathersDetails()
    {
        QFETCH(QString, container);
        QFETCH(QString, expected);
        QFETCH(bool, accepted);
        QMap<QString, QString> want;
        if (expected.startsWith(QLatin1Char('@')))
            want = ReadDetails(Path(expected.mid(1)));
        else if (!expected.isEmpty())
            for (const QString &pair : expected.split(QLatin1Char(',')))
                want.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // Details is seeded with a key no container has. The comparison covers the whole map, so
        // it fails if GetDetails adds to old entries, and also if a refused container leaves them
        // standing.
        ForensicCloudParser &parser = ProgramCloudParser();
        parser.Details.insert(QStringLiteral("stale"), QStringLiteral("from an earlier image"));
        QSignalSpy started(&parser, &ForensicCloudParser::DetailSearchStarted);
        QSignalSpy finished(&parser, &ForensicCloudParser::DetailSearchFinished);
        QSignalSpy progress(&parser, &ForensicCloudParser::SetProgress);
        QSignalSpy maximum(&parser, &ForensicCloudParser::SetMaxProgress);
        const QString token = QStringLiteral("tok-7Hq2-SECRET-fixture");
        g_logLines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("sx.forensic.cloud.debug=true"));
        // Nothing between installing the handler and restoring it can return early, so a failing
        // check cannot leave the capture in place for later tests. The empty filter rules undo the
        // debug switch in the same way.
        g_previousHandler = qInstallMessageHandler(CaptureMessage);
        parser.GetDetails(Path(container));
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(parser.Details, want);
        // One start and one finish for an accepted container, none for a refused one. A listener
        // that waits on the finish may only do so once it has seen the start.
        QCOMPARE(started.size(), int(accepted));
        QCOMPARE(finished.size(), int(accepted));
        if (accepted) {
            QCOMPARE(maximum.size(), 1);
            QVERIFY(!progress.isEmpty());
            // The last progress value has to reach the announced maximum, also when the search
            // ended before the export was read through.
            QCOMPARE(progress.last().at(0).value<unsigned long>(), maximum.first().at(0).value<unsigned long>());
        }
        for (const QString &line : qAsConst(g_logLines))
            QVERIFY2(!line.contains(token), qPrintable(line));
        if (want.contains(QStringLiteral("TokenOrPassword"))) {
            // The capture saw the export being read, so the check above means something.
            QVERIFY(g_logLines.filter(QStringLiteral("Export.xml")).size() == 1);
            QVERIFY(!g_logLines.filter(QStringLiteral("Text:")).isEmpty());
            // Reading stopped once both account keys were found: the later Hit is never met.
            QVERIFY(g_logLines.filter(QStringLiteral("second.user")).isEmpty());
        }
    }

    // The manifest's local header holds its sizes as 0xFFFFFFFF without a
    // ZIP64 extra field: its keys are left out, the others stay.
    void heldLocalSizes()
    {
        QTemporaryDir work;
        const QString zip = work.filePath(QStringLiteral("image.aff4l"));
        QVERIFY(QFile::copy(Path(QStringLiteral("image.zip")), zip));
        const auto members = ZipinfoMembers(zip);
        // The local header's offset. A name zipinfo did not list would give 0, which the next
        // check refuses before the patch could hit the first member.
        const qint64 manifest = members.value(QStringLiteral("manifest.json\\00000000")).first;
        QVERIFY(manifest > 0);
        // Offsets 18 and 22 of a local header are the compressed and uncompressed sizes, four
        // bytes each, so one write of eight bytes covers both. The central directory keeps the
        // true values.
        QVERIFY(Patch(zip, manifest + 18, Le32(0xFFFFFFFFu) + Le32(0xFFFFFFFFu)));
        QMap<QString, QString> want = ReadDetails(Path(QStringLiteral("image.details")));
        // remove() must report one entry for each key. This proves the listing had the manifest's
        // keys in the first place, so their absence after the patch means something.
        for (const char *key : {"ImageId", "VersionCode", "Platform", "DataSource", "StartTime"})
            QVERIFY(want.remove(QLatin1String(key)) == 1);
        ProgramCloudParser().GetDetails(zip);
        QCOMPARE(ProgramCloudParser().Details, want);
    }

    // The account's token goes with the details when another image is chosen.
    void detailsForgottenForAnotherImage()
    {
        ForensicCloudParser &parser = ProgramCloudParser();
        parser.SetImage(8, Path(QStringLiteral("image.zip")));
        parser.GetDetails(Path(QStringLiteral("image.zip")));
        QVERIFY(parser.Details.contains(QStringLiteral("TokenOrPassword")));
        // Choosing the same image again must keep the details. Only a different path clears them,
        // and it does so at once, without another GetDetails call.
        parser.SetImage(8, Path(QStringLiteral("image.zip")));
        QVERIFY(parser.Details.contains(QStringLiteral("TokenOrPassword")));
        parser.SetImage(8, Path(QStringLiteral("image_fz.zip")));
        QVERIFY(parser.Details.isEmpty());
    }

    // Containers that are none give no streams and no Drive.
    void refusesOtherContainers_data()
    {
        QTest::addColumn<QString>("container");
        QTest::newRow("description first") << "desc_first.zip";
        QTest::newRow("AFF4 standard names") << "standard.zip";
        QTest::newRow("ZIP comment") << "comment.zip";
        QTest::newRow("missing file") << "missing.zip";
    }

    void refusesOtherContainers()
    {
        QFETCH(QString, container);
        // Returns 0 for a missing file just as for a container of another kind, and the stream
        // table and the drive list stay empty too.
        QCOMPARE(AnalyseProgramCloudImage(Path(container)), 0);
        QVERIFY(!gApp.CloudFileList);
        QCOMPARE(CountDrives(), 0);
    }

    // Damaged copies: a defined part of the streams, extractions never
    // longer than the stream's size, the copy never written.
    void damagedContainers_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("names");   // the streams found, in order
        QTest::addColumn<QString>("changed");     // the stream whose bytes differ from its source
        QTest::addColumn<quint64>("changedSize"); // its size in the table
        // All streams in container order. The rows take slices of it: mid(0, 4) is what stands
        // before big.log, and mid(1) is everything but notes.txt.
        const QStringList all{"notes.txt", "random.bin", "noindex.bin", "onechunk.bin", "logs\\big.log", "empty.txt",
                              "My Photos\\a b.jpg", "Accounts Information\\Export.xml", "manifest.json"};
        // An empty `changed` name means that each stream still found must extract equal to its
        // source. Where a name is given, the size is what the table then holds: 4 * 32768 = 131072
        // is four whole chunks, and 0 is a stream whose index size is unknown.
        QTest::newRow("central directory cut at big.log") << "cut" << QStringList(all.mid(0, 4)) << "" << quint64(0);
        QTest::newRow("600-byte name skipped") << "longname" << QStringList{"notes.txt", "random.bin"} << "" << quint64(0);
        QTest::newRow("index size not a multiple of 12") << "index13" << all << "" << quint64(0);
        QTest::newRow("stored length 40000") << "len40000" << all << "notes.txt" << quint64(260000);
        QTest::newRow("LZ4 garbage in a short last chunk") << "lz4" << all << "random.bin" << quint64(4 * 32768);
        QTest::newRow("0xFFFFFFFF offset without extra field") << "held" << QStringList(all.mid(1)) << "" << quint64(0);
        QTest::newRow("0xFFFFFFFF index size without extra field") << "heldsize" << all << "notes.txt" << quint64(0);
        QTest::newRow("second segment without index") << "segment" << all << "logs\\big.log" << quint64(4 * 32768);
    }

    void damagedContainers()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, names);
        QFETCH(QString, changed);
        QFETCH(quint64, changedSize);
        QTemporaryDir work;
        const QString zip = work.filePath(QStringLiteral("image.aff4l"));
        QVERIFY(QFile::copy(Path(damage == QLatin1String("longname") ? QStringLiteral("long_name.zip")
                                                                     : QStringLiteral("image.zip")),
                            zip));
        // name -> local header, data start, size, central header
        QMap<QString, QList<qint64>> m;
        QFile list(Path(QStringLiteral("image.members")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> c = line.split('\t');
            if (c.size() == 5)
                m.insert(QString::fromUtf8(c[0]), {c[1].toLongLong(), c[2].toLongLong(), c[3].toLongLong(),
                                                   c[4].toLongLong()});
        }
        // The four values are read by position: 0 local header, 1 data start, 2 size, 3 central
        // header. The size check that follows guards the at() calls, since an unlisted name gives
        // an empty list.
        const QList<qint64> notesIndex = m.value(QStringLiteral("notes.txt\\00000000.index"));
        const QList<qint64> randomIndex = m.value(QStringLiteral("random.bin\\00000000.index"));
        QVERIFY(notesIndex.size() == 4 && randomIndex.size() == 4);
        if (damage == QLatin1String("cut")) {
            // Overwrites the signature of a central directory entry. The reader gets no further
            // than this entry, so the streams listed before it remain.
            QVERIFY(Patch(zip, m.value(QStringLiteral("logs\\big.log\\data\\00000000")).at(3), "XXXX"));
        } else if (damage == QLatin1String("index13")) {
            // Offset 20 of a central header is the compressed size. With 5 bytes more, the index
            // ends in a partial entry: 96 would become 101, which is 8 entries of 12 bytes and 5
            // left over. All streams must still come out unchanged.
            QVERIFY(Patch(zip, notesIndex.at(3) + 20, Le32(quint32(notesIndex.at(2) + 5))));
        } else if (damage == QLatin1String("len40000")) {
            // An index entry has 12 bytes, with the stored length in the last four, so this
            // changes the length of the first chunk only.
            QVERIFY(Patch(zip, notesIndex.at(1) + 8, Le32(40000)));
        } else if (damage == QLatin1String("lz4")) {
            QFile f(zip);
            // Entry 3, the fourth and last of random.bin's index. Its offset is counted from the
            // start of the data member, so the garbage has to be placed at data + offset.
            QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(randomIndex.at(1) + 3 * 12));
            const QByteArray entry = f.read(12);
            // Puts the low three bytes together, low byte first, which is enough for an offset
            // below 16 MiB.
            const qint64 offset = qint64(quint8(entry[0]) | quint8(entry[1]) << 8 | quint8(entry[2]) << 16);
            f.close();
            const qint64 data = m.value(QStringLiteral("random.bin\\00000000")).at(1);
            QVERIFY(Patch(zip, data + offset, QByteArray(64, '\xff')));
        } else if (damage == QLatin1String("segment")) {
            // ".index" ends as "\idx" in the central directory: a member the reader skips.
            const QList<qint64> second = m.value(QStringLiteral("logs\\big.log\\data\\00000001.index"));
            QVERIFY(second.size() == 4);
            // The name follows the 46 fixed bytes of a central header. It has 32 characters, so
            // position 28 is where the last four begin and ".index" turns into ".i\idx" at the
            // same length.
            QVERIFY(Patch(zip, second.at(3) + 46 + 28, "\\idx"));
        } else if (damage == QLatin1String("heldsize")) {
            QVERIFY(Patch(zip, notesIndex.at(3) + 20, Le32(0xFFFFFFFFu)));
        } else if (damage == QLatin1String("held")) {
            // Offset 42 of a central header is the local-header offset. 0xFFFFFFFF says the value
            // is in a ZIP64 extra field, and as this entry has none, its data cannot be located
            // and the stream is left out.
            QVERIFY(Patch(zip, m.value(QStringLiteral("notes.txt\\00000000")).at(3) + 42, Le32(0xFFFFFFFFu)));
        }
        // Taken after the patch, so the comparison at the end covers only what the reader does to
        // the copy.
        const QByteArray before = FileSha256(zip);
        // Has to be announced before the extraction that logs it. Qt Test also fails the row if
        // the warning never comes, so this checks that the damaged chunk was really tried.
        if (damage == QLatin1String("lz4"))
            QTest::ignoreMessage(QtWarningMsg, "LZ4 decompression failed");
        QList<ContentFeedResult> results;
        const QList<QByteArray> bytes = AnalyseAndExtract(zip, &results);
        const QList<const CloudFileItem *> streams = Streams();
        QStringList found;
        for (const CloudFileItem *s : streams)
            found << s->name;
        QCOMPARE(found, names);
        const QList<StreamLine> expected = ReadStreams(Path(QStringLiteral("image.streams")));
        for (int k = 0; k < streams.size(); ++k) {
            // Looked up by name and not by position, since a damaged table may lack streams from
            // the front or the end of the listing.
            const StreamLine *e = nullptr;
            for (const StreamLine &l : expected)
                if (l.name == streams[k]->name)
                    e = &l;
            QVERIFY(e);
            // Holds for damaged and undamaged streams alike: an extraction may be shorter than the
            // size in the table, never longer.
            QVERIFY(quint64(bytes[k].size()) <= streams[k]->size);
            if (e->name == changed) {
                QCOMPARE(streams[k]->size, changedSize);
                // A result marked broken only has to differ from the source. One that is not must
                // be an exact start of it: for big.log the first 131072 bytes, for notes.txt with
                // its index size held, nothing.
                if (!results[k].broken) {
                    // What the table holds of it is its source's start.
                    QFile source(Path(QStringLiteral("src/") + e->name.section(QLatin1Char('\\'), -1)));
                    QVERIFY(source.open(QIODevice::ReadOnly));
                    QCOMPARE(bytes[k], source.readAll().left(int(changedSize)));
                }
                // Makes sure the damage took effect: were the patch to miss its target, the stream
                // would still equal its source and the row would fail here.
                QVERIFY(QtHex(bytes[k]).toLower() != e->sha256);
            } else {
                QCOMPARE(streams[k]->size, e->size);
                QVERIFY2(QtHex(bytes[k]).toLower() == e->sha256, qPrintable(e->name));
            }
        }
        QCOMPARE(FileSha256(zip), before);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstForensicCloudParser)
#include "tst_forensic_cloud_parser.moc"
