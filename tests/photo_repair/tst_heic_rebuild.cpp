// The HEIC structure check and rebuild: damaged grid pictures made by x265
// and our box writer come back with the undamaged picture's pixels
// (heif-convert, ImageMagick compare) and pass exiftool's validation, and a
// rebuild libheif cannot decode is no repair; the
// check's census, class and box walk on sound, damaged and made-up layouts;
// the written header; the failures, stops and names.
#include "PhotoFixtures.h"
#include "ProgramOutput.h"
#include "TestPaths.h"
#include "photo_repair/engine/JpgRepair.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairSample.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/heic/HeicProfiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// A read that would pass the end gives 0 instead of touching memory beyond the array, so a
// truncated file shows up as a failed comparison. The end is the one bound tested, so `at` must
// not be negative.
quint32 Be32At(const QByteArray &bytes, qint64 at)
{
    return at + 4 <= bytes.size() ? qFromBigEndian<quint32>(bytes.constData() + at) : 0;
}

quint16 Be16At(const QByteArray &bytes, qint64 at)
{
    return at + 2 <= bytes.size() ? qFromBigEndian<quint16>(bytes.constData() + at) : 0;
}

// The extents of a version-1 iloc with 4-byte offsets and lengths whose
// box starts at `at`: item -> (construction method, offset, length).
struct Extent
{
    // -1 matches no construction method in a file. Looking up an item missing from a const map
    // yields a default Extent, so a comparison with method 0 or 1 then fails instead of passing by
    // accident.
    int method = -1;
    quint32 offset = 0;
    quint32 length = 0;
};
QMap<int, Extent> IlocExtents(const QByteArray &file, qint64 at)
{
    QMap<int, Extent> extents;
    // The count follows 4 bytes of size, 4 of type, 4 of version and flags and 2 of field sizes,
    // hence offset 14; the entries begin right after it at 16.
    const int count = Be16At(file, at + 14);
    for (int i = 0; i < count; ++i) {
        // Each entry must hold exactly one extent and no base offset, which makes it 16 bytes:
        // item ID at 0, method at 2, data reference at 4, extent count at 6, offset at 8, length
        // at 12. Item entry i = 2 thus starts at box + 48.
        const qint64 e = at + 16 + 16 * i;
        // The method is the low 4 bits of its field. A repeated item ID overwrites the earlier
        // entry, so comparing the map's size with the item count also shows that the IDs are
        // distinct.
        extents[Be16At(file, e)] = {Be16At(file, e + 2) & 0xF, Be32At(file, e + 8), Be32At(file, e + 12)};
    }
    return extents;
}

// A device that asks the run to stop once a read starts at `at` or later.
class StopAtRead : public QBuffer
{
public:
    StopAtRead(const QByteArray &bytes, qint64 at) : at_(at) { setData(bytes); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The read that trips the flag still delivers its data; the code under test has to notice
        // the request by itself. A threshold beyond the last byte gives a device that does not ask
        // for a stop.
        if (pos() >= at_)
            RepairState::AbortRequested = 1;
        return QBuffer::readData(data, maxSize);
    }

private:
    qint64 at_;
};

// An output that asks the run to stop at its `n`-th write of 16 bytes (the
// iloc header is the first, the tile entries follow).
class StopAtEntry : public QBuffer
{
public:
    explicit StopAtEntry(int n) : n_(n) {}

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        // The size is tested first, so the type at bytes 4 to 7 is looked at only in a write long
        // enough to hold it.
        if (size == 16 && QByteArray::fromRawData(data + 4, 4) == "iloc")
            entries_ = 0;
        // The header write sets the count to 0 and is then counted here itself, as 1. With n = 3
        // the request comes during the second tile entry, which is still written whole by the call
        // below. Other 16-byte writes ahead of the iloc leave the count alone because it is still
        // negative.
        if (size == 16 && entries_ >= 0 && ++entries_ == n_)
            RepairState::AbortRequested = 1;
        return QBuffer::writeData(data, size);
    }

private:
    int n_;
    // Negative means no iloc header has been seen yet.
    int entries_ = -1;
};

// What the window shows for a HEIC sample the rebuild has no profile for:
// its census and box order, and every profile the rebuild knows.
QString UnknownSample(int slices, const QString &order)
{
    // The text has to match the engine's message letter for letter, so a change to the known
    // profiles means changing both lists here. The lists differ by box order: 31 is in the second
    // alone, which is why a 31-slice sample with its item boxes first is refused.
    return QStringLiteral("The sample matches no camera profile this repair knows: it has %1 coded %2 and %3, "
                          "while the known profiles are photos with their item boxes first and 6, 25, 28, 35, 36, "
                          "40, 42, 48 or 55 slices, and photos with their picture data first and 22, 25, 26, 29, "
                          "31, 33, 36, 37, 41, 43, 49, 50, 51, 61, 71, 267 or 433 slices.")
        .arg(slices)
        .arg(slices == 1 ? "slice" : "slices")
        .arg(order);
}

} // namespace

// The engine works through the global RepairState, so the tests are kept apart by init() and
// cleanup(), which Qt Test runs around every data row and not just around every test function. The
// fixtures are made once and shared by all rows.
class TstHeicRebuild : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures_;
    // This folder lives as long as the test object and is not emptied between rows, so a helper
    // that reuses a name has to remove the old file first.
    QTemporaryDir work_;
    // Maps a fixture's file name to an object of facts about it; the tests read its box order and
    // the position of its iloc from here.
    QJsonObject manifest_;

    QString Fx(const QString &name) const { return fixtures_.filePath(name); }
    // An unknown name gives an empty object, from which a missing number reads as 0 and a missing
    // string as empty.
    QJsonObject Facts(const QString &name) const { return manifest_.value(name).toObject(); }

    // A copy of a fixture under another name, in a folder of its own.
    QString CopyAs(const QString &fixture, const QString &folder, const QString &name)
    {
        QDir().mkpath(work_.filePath(folder));
        const QString path = work_.filePath(folder + QLatin1Char('/') + name);
        // QFile::copy refuses to overwrite, so a copy left by an earlier row would make this one
        // fail. An empty path is returned when the copy fails.
        QFile::remove(path);
        return QFile::copy(Fx(fixture), path) ? path : QString();
    }

    // Built anew on each call because the work folder belongs to the current run. The tests
    // compare the whole listing of this folder, so a run has to start with no HEIC output in it.
    QString HeicFolder() const { return RepairState::WorkFolder + QStringLiteral("/HEIC_Repaired"); }

    // After a finished or failed rebuild both devices must be released and both copy modes off, or
    // the next file would start with this one's state. A failed check in here is recorded but
    // returns from this helper alone; the calling test goes on.
    static void CheckHeicStateEnded()
    {
        QVERIFY(!RepairState::HeicInput);
        QVERIFY(!RepairState::HeicOutput);
        QCOMPARE(int(RepairState::HeicCopyWhole), 0);
        QCOMPARE(int(RepairState::HeicCopyUnits), 0);
    }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase() makes Qt Test skip all the tests, so a missing tool or a
        // broken script is reported once and not as a series of odd mismatches.
        QVERIFY(fixtures_.isValid() && work_.isValid());
        QString errors;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_grids.py"), {fixtures_.path()}, 600000, &errors),
                 qPrintable(errors));
        // An unreadable or malformed manifest parses to an empty object, which the next line turns
        // into a failure.
        manifest_ = QJsonDocument::fromJson(ReadAll(Fx(QStringLiteral("manifest.json")))).object();
        QVERIFY(!manifest_.isEmpty());
    }

    void init()
    {
        // The state is cleared before the run begins, and cleanup() goes the other way round. This
        // matters for stops(), which ends with the abort request still set: the tests after it
        // rely on starting without one.
        RepairState::Reset();
        QVERIFY(BeginRepairRun());
    }

    void cleanup()
    {
        EndRepairRun();
        RepairState::Reset();
    }

    // --- repairs ------------------------------------------------------------------------------

    void repairs_data()
    {
        // An empty sample selects the rebuild without a sample; `original` is the base name of the
        // PNG the result must equal. Several damaged files share one original, since the damage or
        // the box order differs and the picture does not.
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("original");
        QTest::newRow("meta first, 3x2, sound") << "meta3x2.heic" << "" << "meta3x2";
        QTest::newRow("meta first, 6x8 with grpl") << "meta6x8.heic" << "" << "meta6x8";
        QTest::newRow("mdat first, iref then idat") << "mdat7x3.heic" << "" << "mdat7x3";
        QTest::newRow("mdat first, idat then iref") << "mdat7x3-idat-first.heic" << "" << "mdat7x3";
        QTest::newRow("meta first, iloc zeroed") << "meta3x2-iloc-zeroed.heic" << "" << "meta3x2";
        QTest::newRow("meta first 6x8, iloc zeroed") << "meta6x8-iloc-zeroed.heic" << "" << "meta6x8";
        QTest::newRow("mdat first, iloc zeroed") << "mdat7x3-iloc-zeroed.heic" << "" << "mdat7x3";
        QTest::newRow("meta first, cut after the last tile") << "meta3x2-cut.heic" << "" << "meta3x2";
        QTest::newRow("sample: meta first, iloc zeroed") << "meta3x2-iloc-zeroed.heic" << "meta3x2-sample.heic"
                                                         << "meta3x2";
        QTest::newRow("sample: mdat first, iloc zeroed") << "mdat7x3-iloc-zeroed.heic" << "mdat7x3-sample.heic"
                                                         << "mdat7x3";
        // This damage and the cut in the next row defeat the box walk, as check_data() expects for
        // the same two files, so here the layout has to come from the sample.
        QTest::newRow("sample: mdat header zeroed") << "mdat7x3-mdat-zeroed.heic" << "mdat7x3-sample.heic"
                                                    << "mdat7x3";
        QTest::newRow("sample: cut before meta") << "mdat7x3-cut.heic" << "mdat7x3-sample.heic" << "mdat7x3";
        // The sample's boxes bring parameter sets the damaged file lost.
        QTest::newRow("sample: iloc and parameter sets zeroed") << "meta3x2-hvcc-zeroed.heic" << "meta3x2-sample.heic"
                                                                << "meta3x2";
    }

    void repairs()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, sample);
        QFETCH(QString, original);
        // An upper-case suffix: the rebuild writes ".heic", the one with a
        // sample keeps the damaged file's name.
        const QString base = QFileInfo(damaged).completeBaseName();
        // The copy keeps the shared fixture out of the run and allows the changed suffix.
        const QString input = CopyAs(damaged, QStringLiteral("in"), base + QStringLiteral(".HEIC"));
        const RepairOutcome outcome =
            sample.isEmpty() ? RepairOneFile(input) : RepairOneFileWithSample(Fx(sample), input);
        const QString name = base + (sample.isEmpty() ? QStringLiteral(".heic") : QStringLiteral(".HEIC"));
        QCOMPARE(int(outcome.status), int(RepairOutcome::Status::Ran));
        QCOMPARE(outcome.reason, QString());
        QCOMPARE(outcome.outputNames, QStringList{name});
        const QString output = HeicFolder() + QLatin1Char('/') + name;
        QCOMPARE(outcome.outputPaths, QStringList{output});
        // Listing the folder, and not just testing that the file exists, also catches temporary
        // files left beside the result.
        QCOMPARE(QDir(HeicFolder()).entryList(QDir::Files), QStringList{name});
        CheckHeicStateEnded();
        // RepairOneFile clears the census when it is done, unlike the bare dispatcher, after which
        // dispatcherClosesTheCheckedFile() still finds the count.
        QCOMPARE(RepairState::HevcSliceCount, 0u);
        QCOMPARE(outcome.verdict, PhotoVerdict::Repaired);
        QCOMPARE(outcome.outputChecks.size(), 1);
        QCOMPARE(outcome.outputChecks[0].verdict, PhotoVerdict::Repaired);

        const QString png = work_.filePath(QStringLiteral("repaired.png"));
        // The PNG has one name for all rows, so a leftover from the previous row could otherwise
        // be compared in place of a picture that was not written.
        QFile::remove(png);
        // Starts as a failure, so that a program that could not be run does not look like a
        // success.
        int exit = -1;
        QString errors;
        RunProgram(QStringLiteral("heif-convert"), {output, png}, &exit, &errors);
        QVERIFY2(exit == 0, qPrintable(errors));
        // The AE metric is the number of pixels that differ, and `compare` prints it on its error
        // stream; that is why the error text is tested against "0" below. "null:" discards the
        // difference picture.
        RunProgram(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), png,
                                                                 Fx(original + QStringLiteral(".png")),
                                                                 QStringLiteral("null:")},
                   &exit, &errors);
        QCOMPARE(errors.trimmed(), QStringLiteral("0"));
        // With -warning and -a each warning would add a line of its own, so the comparison below
        // demands that there are none. simplified() folds exiftool's column padding into single
        // spaces.
        const QString validation = RunProgram(
            QStringLiteral("exiftool"), {QStringLiteral("-validate"), QStringLiteral("-warning"), QStringLiteral("-a"), output});
        QCOMPARE(validation.simplified(), QStringLiteral("Validate : OK"));
    }

    // A rebuild libheif cannot decode is written but is no repair: the
    // verdict fails with the decoder's words, as heif-convert refuses it.
    void rebuildThatDoesNotDecode()
    {
        // The same fixture comes back whole in the last row of repairs(), where a sample supplies
        // the parameter sets. Without one the boxes can be rebuilt but the slices cannot be
        // decoded.
        const QString input = CopyAs(QStringLiteral("meta3x2-hvcc-zeroed.heic"), QStringLiteral("in"),
                                     QStringLiteral("lost.heic"));
        const RepairOutcome outcome = RepairOneFile(input);
        // Ran says that the repair went through its steps, not that the picture is good; the
        // verdict carries that. The output is still listed, so both have to be looked at.
        QCOMPARE(int(outcome.status), int(RepairOutcome::Status::Ran));
        QCOMPARE(outcome.outputNames, QStringList{"lost.heic"});
        QCOMPARE(outcome.verdict, PhotoVerdict::Failed);
        QCOMPARE(outcome.outputChecks.size(), 1);
        QCOMPARE(outcome.outputChecks[0].verdict, PhotoVerdict::Failed);
        QVERIFY(!outcome.outputChecks[0].decoderMessage.isEmpty());
        QCOMPARE(outcome.reason, QStringLiteral("does not decode: ") + outcome.outputChecks[0].decoderMessage);
        int exit = -1;
        RunProgram(QStringLiteral("heif-convert"), {outcome.outputPaths.value(0), work_.filePath(QStringLiteral("lost.png"))},
                   &exit);
        QVERIFY(exit != 0);
        CheckHeicStateEnded();
    }

    // --- the check ----------------------------------------------------------------------------

    void check_data()
    {
        QTest::addColumn<QString>("file"); // a fixture, or "slices:N" (make_heic_slices.py)
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("census");
        // The class flags expected to be set, numbered from 1; an empty list means that the slice
        // count belongs to no known class.
        QTest::addColumn<QList<int>>("flags");
        // -1 marks a file whose slice count has no class; for those rows the sample's walk is not
        // tried.
        QTest::addColumn<int>("order"); // of the walk: 0 none, 1 meta first, 2 mdat first
        QTest::addColumn<int>("distance");
        using L = QList<int>;
        // The distance follows the size of the hdlr box: 34 bytes give 100, 33 give 99 and 32 give
        // 98. In the header the rebuild writes, the sum is 12 for the start of meta + 34 hdlr + 36
        // dinf + 14 pitm + 4 to reach the type of iinf = 100.
        QTest::newRow("meta first, 34-byte hdlr") << "meta3x2.heic" << 1 << 6 << L{1} << 1 << 100;
        QTest::newRow("grpl between iprp and idat, 33-byte hdlr") << "meta6x8.heic" << 1 << 48 << L{2} << 1 << 99;
        QTest::newRow("mdat first, iref then idat") << "mdat7x3.heic" << 1 << 22 << L{14} << 2 << 0;
        QTest::newRow("mdat first, idat then iref") << "mdat7x3-idat-first.heic" << 1 << 22 << L{14} << 2 << 0;
        // Passing the check does not promise a rebuild: this file and the next are both accepted
        // here and refused in failures(), where no header exists for them.
        QTest::newRow("distance 98 passes the check") << "meta3x2-hdlr32.heic" << 1 << 6 << L{1} << 1 << 98;
        QTest::newRow("31 slices meta first pass the check") << "fake31-metafirst.heic" << 1 << 31 << L{10} << 1
                                                             << 100;
        QTest::newRow("grpl between iref and iprp") << "meta3x2-grpl-early.heic" << 0 << 6 << L{1} << 0 << 0;
        QTest::newRow("first meta child of 33 bytes") << "fake22-child33.heic" << 0 << 22 << L{14} << 0 << 0;
        // The census does not depend on the boxes: the walk fails on the shifted file, yet the 6
        // slices are still counted and classed. The next two rows show the same for 22 slices.
        QTest::newRow("one byte before ftyp") << "meta3x2-front-byte.heic" << 0 << 6 << L{1} << 0 << 0;
        QTest::newRow("mdat header zeroed") << "mdat7x3-mdat-zeroed.heic" << 0 << 22 << L{14} << 0 << 0;
        QTest::newRow("cut before meta") << "mdat7x3-cut.heic" << 0 << 22 << L{14} << 0 << 0;
        QTest::newRow("heif-enc: no slice start") << "heif-enc.heic" << 0 << 0 << L{} << -1 << 0;
        QTest::newRow("42 slices: the class of 40") << "slices:42" << 0 << 42 << L{5} << 0 << 0;
        QTest::newRow("55 slices: the class of 6") << "slices:55" << 0 << 55 << L{1} << 0 << 0;
        QTest::newRow("44 slices: unknown") << "slices:44" << 0 << 44 << L{} << -1 << 0;
        // The count goes on past the size table, which ends at 435 entries; check() therefore
        // compares no more sizes than that.
        QTest::newRow("436 slices keep 435 sizes") << "slices:436" << 0 << 436 << L{} << -1 << 0;
    }

    void check()
    {
        QFETCH(QString, file);
        QFETCH(int, result);
        QFETCH(int, census);
        QFETCH(QList<int>, flags);
        QFETCH(int, order);
        QFETCH(int, distance);
        QString path = Fx(file);
        if (file.startsWith(QLatin1String("slices:"))) {
            // "slices:" is 7 characters long, so "slices:42" yields "42", used both as the file
            // name and as the script's slice count.
            path = work_.filePath(file.mid(7) + QStringLiteral(".heic"));
            int exit = -1;
            RunProgram(QStringLiteral("python3"),
                       {FixtureScript(QStringLiteral("make_heic_slices.py")), path, file.mid(7)}, &exit);
            QCOMPARE(exit, 0);
        }
        // The state is filled with wrong values first. The check must clear the flags that do not
        // apply, and the distance must stay 7 unless a meta-first walk succeeds; starting from
        // zeros would hide a check that sets nothing.
        RepairState::HeicLayoutFlags.fill(1);
        RepairState::HeicTileUnknown = 1;
        RepairState::HeicIinfDistance = 7;
        jpg_repair engine;
        QCOMPARE(engine.CheckHeicStructure(path), result);
        QCOMPARE(RepairState::HeicCheckResult, result);
        QCOMPARE(RepairState::HevcSliceCount, quint32(census));
        // Flag numbers start at 1 and the array at 0, so flag 14 is element 13.
        for (int flag = 1; flag <= 16; ++flag)
            QCOMPARE(RepairState::HeicLayoutFlags[size_t(flag - 1)], flags.contains(flag) ? 1 : 0);
        QCOMPARE(int(RepairState::HeicTileUnknown), order < 0 ? 1 : 0);
        QCOMPARE(int(RepairState::HeicCopyWhole), result && order == 1 ? 1 : 0);
        QCOMPARE(int(RepairState::HeicCopyUnits), result && order == 2 ? 1 : 0);
        QCOMPARE(RepairState::HeicIinfDistance, result && order == 1 ? quint32(distance) : 7u);
        QCOMPARE(bool(RepairState::HeicInput), result == 1); // left open only for the rebuild
        QCOMPARE(engine.SampleFileName, QFileInfo(path).fileName());
        QCOMPARE(engine.HeicFailure, result ? QString() : QStringLiteral("not recognised"));
        if (file.startsWith(QLatin1String("slices:"))) {
            // The script leaves the sizes it used beside the picture, one to a line, in slice
            // order.
            const QStringList sizes = QString::fromUtf8(ReadAll(path + QStringLiteral(".sizes")))
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (int i = 0; i < qMin(census, 435); ++i)
                QCOMPARE(engine.SliceNalSizes[size_t(i)], sizes[i].toInt());
        }

        // The sample's walk: its own stream; neither the census nor the open
        // input is touched.
        if (order >= 0) {
            auto sentinel = std::make_unique<QBuffer>();
            // The raw pointer is kept before ownership moves to RepairState, so that the test can
            // tell afterwards whether this very device is still in place.
            QIODevice *input = sentinel.get();
            RepairState::HeicInput = std::move(sentinel);
            RepairState::HevcSliceCount = 99;
            RepairState::SampleIinfDistance = 7;
            // The return value is 0 for walks that succeed and walks that fail alike; the outcome
            // is read from the two copy modes and the sample's own distance.
            QCOMPARE(engine.CheckSampleStructure(path), 0);
            QCOMPARE(int(RepairState::HeicCopyWhole), order == 1 ? 1 : 0);
            QCOMPARE(int(RepairState::HeicCopyUnits), order == 2 ? 1 : 0);
            QCOMPARE(RepairState::SampleIinfDistance, order == 1 ? quint32(distance) : 7u);
            QCOMPARE(RepairState::HeicInput.get(), input);
            QCOMPARE(RepairState::HevcSliceCount, 99u);
        }
    }

    // --- what the rebuild writes --------------------------------------------------------------

    void header_data()
    {
        // The grid item comes right after the tiles: 48 tiles make it item 49. The items behind
        // it, 50 and 51 here and 23 and 24 in the other row, get no data.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("hdlrSize");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("grid");
        QTest::newRow("meta first, 48 tiles, 51 items") << "meta6x8.heic" << 33 << 51 << 48 << 49;
        QTest::newRow("mdat first, 21 tiles, 24 items") << "mdat7x3.heic" << 34 << 24 << 21 << 22;
    }

    void header()
    {
        QFETCH(QString, file);
        QFETCH(int, hdlrSize);
        QFETCH(int, items);
        QFETCH(int, tiles);
        QFETCH(int, grid);
        const RepairOutcome outcome = RepairOneFile(Fx(file));
        QCOMPARE(outcome.outputNames, QStringList{file});
        const QByteArray out = ReadAll(outcome.outputPaths.value(0));
        const QByteArray source = ReadAll(Fx(file));
        const bool metaFirst = Facts(file).value(QStringLiteral("order")).toString() == QLatin1String("metafirst");

        // An ftyp box of 0x18 = 24 bytes: 8 of size and type, 4 of brand, 4 of version and two
        // compatible brands of 4. The meta box therefore starts at 24. Its size field is skipped
        // here and checked once the end of the iloc is known.
        QCOMPARE(out.left(24), QByteArray::fromHex("00000018667479706865696300000000") + "mif1heic");
        QCOMPARE(out.mid(28, 8), QByteArray("meta") + QByteArray(4, '\0'));
        // 36 is the start of meta at 24 plus its 12 bytes of size, type, version and flags.
        QCOMPARE(Be32At(out, 36), quint32(hdlrSize));
        qint64 at = 36 + hdlrSize;
        if (metaFirst) {
            // A dinf of 36 bytes holds a dref of 28, which holds one url entry of 12 whose flag 1
            // says that the data is in this same file. The layout with the picture data first goes
            // from hdlr straight to pitm.
            QCOMPARE(out.mid(at, 36), QByteArray::fromHex("0000002464696e660000001c6472656600000000000000010000000c"
                                                         "75726c2000000001"));
            at += 36;
        }
        QCOMPARE(out.mid(at, 12), QByteArray::fromHex("0000000e7069746d00000000"));
        QCOMPARE(int(Be16At(out, at + 12)), grid); // pitm names the grid item

        // The item boxes copied whole, in order, then the new iloc.
        at += 14;
        QStringList order{"iinf", "iref", "iprp"};
        if (file == QLatin1String("meta6x8.heic"))
            order << "grpl";
        order << "idat";
        for (const QString &type : order) {
            const qint64 size = Be32At(out, at);
            QCOMPARE(QString::fromLatin1(out.mid(at + 4, 4)), type);
            // The box is cut by its own size field and must occur in the source byte for byte, so
            // a box that was altered or copied at the wrong length fails here or at the next type
            // check.
            QVERIFY(source.contains(out.mid(at, size)));
            at += size;
        }
        const qint64 iloc = at;
        QCOMPARE(out.mid(iloc + 4, 4), QByteArray("iloc"));
        QCOMPARE(Be32At(out, iloc), quint32(16 + 16 * items)); // 832 for 51 items
        // Version 1 with no flags; 0x44 means 4-byte offsets and lengths, and 0x00 means no base
        // offset and no index. IlocExtents() relies on exactly these sizes.
        QCOMPARE(out.mid(iloc + 8, 6), QByteArray::fromHex("010000004400"));
        QCOMPARE(int(Be16At(out, iloc + 14)), items);
        // The iloc is the last box in meta, so the size runs from 24 to the iloc's end, which is
        // also where mdat begins.
        QCOMPARE(Be32At(out, 24), quint32(iloc + 16 + 16 * items - 24)); // the meta size
        const qint64 data = iloc + 16 + 16 * items;
        // A size of 0 lets the last box run to the end of the file, so the header can be written
        // without knowing the length of the data. The first tile then starts 8 bytes on, behind
        // this box header.
        QCOMPARE(out.mid(data, 8), QByteArray::fromHex("000000006d646174")); // mdat to the end

        // Each tile's extent holds that tile's slice, as the source's own
        // iloc places it; the grid's 8 bytes start idat; other items empty.
        const QMap<int, Extent> written = IlocExtents(out, iloc);
        // The source's iloc has to be of the same version and entry size as the written one, since
        // the same reader serves both.
        const QMap<int, Extent> own = IlocExtents(source, Facts(file).value(QStringLiteral("iloc_at")).toInt());
        QCOMPARE(written.size(), items);
        QCOMPARE(written.firstKey(), 1);
        QCOMPARE(written[1].offset, quint32(data + 8));
        for (int k = 1; k <= tiles; ++k) {
            QCOMPARE(written[k].method, 0);
            // The bytes are compared and not the offsets, because the new header may differ in
            // length from the old one and move the data.
            QCOMPARE(out.mid(written[k].offset, written[k].length), source.mid(own[k].offset, own[k].length));
        }
        // Method 1 counts the offset from the start of the idat contents and not from the start of
        // the file, so 0 is the grid's right place. The 8 bytes are a grid description with 16-bit
        // width and height.
        QCOMPARE(written[grid].method, 1);
        QCOMPARE(written[grid].offset, 0u);
        QCOMPARE(written[grid].length, 8u);
        for (int k = grid + 1; k <= items; ++k)
            QCOMPARE(written[k].length, 0u);
    }

    // The camera's own numbers stay in the profile table: a meta-first
    // 48-tile picture of 51 items names 49 items (T 48, G 49; entries of 16
    // bytes after the 16-byte header: 16 + 16 * 51 = 832).
    void profileTable()
    {
        // The class flags are normally left by the check; setting them by hand tests the lookup
        // without a file. Exactly one is set at a time.
        RepairState::HeicLayoutFlags.fill(0);
        RepairState::HeicLayoutFlags[1] = 1; // 48 slices
        HeicProfile p;
        QCOMPARE(int(FindHeicProfile(HeicOrder::MetaFirst, 48, 51, &p)), int(HeicProfileResult::Found));
        QCOMPARE(p.itemCount, 49u);
        QCOMPARE(p.tiles, 48u);
        QCOMPARE(p.gridItem, 49u);
        QCOMPARE(16 * p.tiles + 20, 788u);
        // A known class and order with an item count that does not fit gives a result of its own,
        // apart from the missing profile in the next line. failures() shows that the message then
        // names the item count too.
        QCOMPARE(int(FindHeicProfile(HeicOrder::MetaFirst, 48, 56, &p)), int(HeicProfileResult::ItemsRefused));
        QCOMPARE(int(FindHeicProfile(HeicOrder::MdatFirst, 48, 51, &p)), int(HeicProfileResult::NoProfile));
        RepairState::HeicLayoutFlags.fill(0);
        RepairState::HeicLayoutFlags[6] = 1; // 49 or 71 slices, mdat first: N - 2, N - 3
        // With N = 73 items the profile names 73 - 2 = 71 items and 73 - 3 = 70 tiles. The grid is
        // again the item after the last tile, 71, and there is one slice more than there are
        // tiles.
        QCOMPARE(int(FindHeicProfile(HeicOrder::MdatFirst, 71, 73, &p)), int(HeicProfileResult::Found));
        QCOMPARE(p.itemCount, 71u);
        QCOMPARE(p.tiles, 70u);
        QCOMPARE(p.gridItem, 71u);
    }

    // --- failures -----------------------------------------------------------------------------

    void failures_data()
    {
        QTest::addColumn<QString>("damaged");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("reason");
        // In this row and the next two the check succeeds and the rebuild finds no header; the
        // reason then names what did not fit, where a failed check says just "not recognised".
        QTest::newRow("distance 98") << "meta3x2-hdlr32.heic" << ""
                                     << "no header for an item list 98 bytes into meta";
        QTest::newRow("31 slices meta first") << "fake31-metafirst.heic" << ""
                                              << "no header for 31 slices in MetaFirst order";
        QTest::newRow("48 slices with 56 items") << "fake48-metafirst.heic" << ""
                                                 << "no header for 48 slices with 56 items in MetaFirst order";
        QTest::newRow("mdat first cut before meta") << "mdat7x3-cut.heic" << "" << "not recognised";
        QTest::newRow("heif-enc") << "heif-enc.heic" << "" << "not recognised";
        // The box order in the message comes from the sample and the slice count from the damaged
        // file, so a sound sample of the wrong layout is refused even for a file that could be
        // rebuilt without it.
        QTest::newRow("sample of the other order") << "meta3x2.heic" << "mdat7x3-sample.heic"
                                                   << "no header for 6 slices in MdatFirst order";
        // The run gives the same sentence as the check in the window, so both are held to one
        // helper.
        QTest::newRow("sample not recognised") << "mdat7x3-cut.heic" << "fake22-child33.heic"
                                               << UnknownSample(22, QStringLiteral("its boxes in neither known order"));
        QTest::newRow("sample missing") << "mdat7x3-cut.heic" << "gone.heic" << "the sample cannot be read";
    }

    void failures()
    {
        QFETCH(QString, damaged);
        QFETCH(QString, sample);
        QFETCH(QString, reason);
        // The fixtures are passed directly, without copies: a refused file has no output name to
        // test.
        const RepairOutcome outcome =
            sample.isEmpty() ? RepairOneFile(Fx(damaged)) : RepairOneFileWithSample(Fx(sample), Fx(damaged));
        QCOMPARE(int(outcome.status), int(RepairOutcome::Status::Ran));
        QCOMPARE(outcome.reason, reason);
        QCOMPARE(outcome.outputNames, QStringList());
        QCOMPARE(QDir(HeicFolder()).entryList(QDir::Files), QStringList()); // nothing left behind
        CheckHeicStateEnded();
    }

    // The check the window runs on a sample when the user picks it: the
    // samples the rebuild takes pass, the others say why in one sentence,
    // and the damaged file's census stays as it was.
    void sampleFitness_data()
    {
        // An empty text doubles as the expected answer "usable", so a row cannot ask for a usable
        // sample that also has a complaint.
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("why"); // "" for a sample that serves
        QTest::newRow("meta first, 6 slices") << "meta3x2-sample.heic" << "";
        QTest::newRow("mdat first, 22 slices") << "mdat7x3-sample.heic" << "";
        QTest::newRow("heif-enc") << "heif-enc.heic" << UnknownSample(0, QStringLiteral("its boxes in neither known order"));
        QTest::newRow("31 slices, meta first")
            << "fake31-metafirst.heic" << UnknownSample(31, QStringLiteral("its item boxes before the picture data"));
        QTest::newRow("missing") << "gone.heic" << "The sample cannot be read.";
    }

    void sampleFitness()
    {
        QFETCH(QString, sample);
        QFETCH(QString, why);
        // These values play a damaged file of 48 slices that was checked before the sample was
        // picked.
        RepairState::HevcSliceCount = 48;
        RepairState::HeicLayoutFlags.fill(0);
        RepairState::HeicLayoutFlags[1] = 1;
        const SampleFitness fitness = CheckRepairSample(Fx(sample));
        QCOMPARE(fitness.usable, why.isEmpty());
        QCOMPARE(fitness.why, why);
        QCOMPARE(RepairState::HevcSliceCount, 48u);
        QCOMPARE(RepairState::HeicLayoutFlags[1], 1);
        // Element 9 is the class that the 31-slice sample would set; it must not show up in the
        // damaged file's flags.
        QCOMPARE(RepairState::HeicLayoutFlags[9], 0);
    }

    // A stop during the census keeps the class of what was counted and
    // fails the check; before the header or between the tile entries it
    // fails the rebuild, which leaves nothing behind.
    void stops()
    {
        // 48 slices of 300,000 bytes: the reader's second window (of 4 MiB)
        // is read after about 14 of them.
        QByteArray bytes = QByteArray::fromHex("00000018667479706865696300000000") + "mif1heic";
        bytes += QByteArray::fromHex("00000000") + "mdat";
        // 0x000493E0 is 300,000, the length in front of each slice; the slice is the 4 bytes after
        // it plus 299,996 of filler. One slice thus takes 300,004 bytes in the file.
        for (int i = 0; i < 48; ++i)
            bytes += QByteArray::fromHex("000493E02801AF80") + QByteArray(300000 - 4, 'U');
        jpg_repair engine;
        // The threshold of 2 MiB lies inside the first 4 MiB window, so the first read, from 0,
        // does not trip it and the second does. 4,194,304 / 300,004 is just under 14 slices.
        auto stopping = std::make_unique<StopAtRead>(bytes, 2 << 20);
        QVERIFY(stopping->open(QIODevice::ReadOnly));
        QCOMPARE(engine.CheckHeicStructureOn(std::move(stopping), QStringLiteral("big.heic")), 0);
        const quint32 counted = RepairState::HevcSliceCount;
        // Above 0 shows that the slices counted before the stop are kept; below 20 shows that the
        // census did not run on to 48.
        QVERIFY2(counted > 0 && counted < 20, qPrintable(QString::number(counted)));
        QVERIFY(!RepairState::HeicInput);
        // The request stays set until someone clears it and would stop the next check as well.
        RepairState::AbortRequested = 0;
        auto whole = std::make_unique<StopAtRead>(bytes, bytes.size() + 1);
        QVERIFY(whole->open(QIODevice::ReadOnly));
        // This file has no meta box, so the check returns 0 even without a stop. The full count of
        // 48 and its class are what tell this pass from the stopped one.
        QCOMPARE(engine.CheckHeicStructureOn(std::move(whole), QStringLiteral("big.heic")), 0);
        QCOMPARE(RepairState::HevcSliceCount, 48u);
        QCOMPARE(RepairState::HeicLayoutFlags[1], 1);

        // before the header
        QCOMPARE(engine.CheckHeicStructure(Fx(QStringLiteral("meta6x8.heic"))), 1);
        // Set after the check has succeeded, so that it is the rebuild that meets the request,
        // with the input already open.
        RepairState::AbortRequested = 1;
        QCOMPARE(engine.RebuildHeic(Fx(QStringLiteral("meta6x8.heic"))), QString());
        QCOMPARE(engine.HeicFailure, QStringLiteral("stopped"));
        QCOMPARE(QDir(HeicFolder()).entryList(QDir::Files), QStringList());
        CheckHeicStateEnded();

        // in the tile loop: two tile entries written, no grid entry
        RepairState::AbortRequested = 0;
        // The stopped rebuild has closed the input, so the check has to open it again before the
        // writer can be called.
        QCOMPARE(engine.CheckHeicStructure(Fx(QStringLiteral("meta6x8.heic"))), 1);
        StopAtEntry out(3);
        QVERIFY(out.open(QIODevice::WriteOnly));
        quint32 distance = RepairState::HeicIinfDistance;
        // The writer is called directly on a buffer in memory because the full rebuild removes its
        // partial file, which is just what is examined here.
        QVERIFY(!engine.WriteRebuiltHeic(*RepairState::HeicInput, distance, out));
        QCOMPARE(engine.HeicFailure, QStringLiteral("stopped"));
        const QByteArray written = out.data();
        // The search finds the box's type, and its size field stands 4 bytes before. The last
        // match is taken because the output breaks off inside the iloc, whose header is thus the
        // latest one written.
        const qint64 iloc = written.lastIndexOf("iloc") - 4;
        QCOMPARE(written.size() - iloc, 16 + 2 * 16);
        // The second entry starts at 16 + 16 = 32 and begins with its item ID, so the two entries
        // are those of tiles 1 and 2.
        QCOMPARE(int(Be16At(written, iloc + 16 + 16)), 2);
    }

    // A name the run wrote already is kept: the second gets a number.
    void sameNameTwice()
    {
        const QString first = CopyAs(QStringLiteral("meta3x2.heic"), QStringLiteral("a"), QStringLiteral("photo.heic"));
        // The inputs differ in folder and suffix; the clash arises because the rebuild gives both
        // the suffix ".heic".
        const QString second = CopyAs(QStringLiteral("mdat7x3.heic"), QStringLiteral("b"), QStringLiteral("photo.HEIF"));
        QCOMPARE(RepairOneFile(first).outputNames, QStringList{"photo.heic"});
        const QByteArray firstBytes = ReadAll(HeicFolder() + QStringLiteral("/photo.heic"));
        const RepairOutcome outcome = RepairOneFile(second);
        QCOMPARE(outcome.outputNames, QStringList{"photo(2).heic"});
        QCOMPARE(outcome.outputPaths, QStringList{HeicFolder() + QStringLiteral("/photo(2).heic")});
        // The first result must keep its bytes, and the second must be a picture-sized file and
        // not a bare placeholder under the new name.
        QCOMPARE(ReadAll(HeicFolder() + QStringLiteral("/photo.heic")), firstBytes);
        QVERIFY(ReadAll(outcome.outputPaths[0]).size() > 30000);
    }

    // The dispatcher runs the check alone: nothing stays open behind it.
    void dispatcherClosesTheCheckedFile()
    {
        RepairState::InputPath = Fx(QStringLiteral("meta3x2.heic"));
        jpg_repair engine;
        // Called directly, a successful check leaves the input open for the rebuild. Through
        // RepairFile no rebuild follows, so the file has to be closed there; the census stays
        // readable and no output appears.
        engine.RepairFile(RepairState::InputPath);
        QCOMPARE(RepairState::HevcSliceCount, 6u);
        CheckHeicStateEnded();
        QCOMPARE(QDir(HeicFolder()).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstHeicRebuild)
#include "tst_heic_rebuild.moc"
