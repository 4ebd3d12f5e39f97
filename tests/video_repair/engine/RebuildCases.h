// What the tests of the container rebuild roads share: one repair job over
// a fixture file, and the checks of a video the road must refuse.
#pragma once

#include "VideoOracles.h"
#include "bench/VideoRepairJob.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixtureRun.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <QRandomGenerator>
#include <QtTest>

// The fixture files of make_rebuild_cases.sh `groups` in `cases`; skips
// the test case without ffmpeg.
inline void MakeRebuildCases(const QString &cases, const QStringList &groups)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_rebuild_cases.sh"), QStringList{cases} + groups, 120000, &error), qPrintable(error));
}

// The files `names` of make_video_cases.sh in `cases`; skips the test
// case without ffmpeg.
inline void MakeVideoCases(const QString &cases, const QStringList &names)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_video_cases.sh"), QStringList{cases} + names, 120000, &error), qPrintable(error));
}

// A rebuilt file that the decode check refused: not repaired, the road's
// reason with the check's words.
inline void CheckUndecodable(const VideoJobReport &report, const QString &road)
{
    QVERIFY(!report.repaired);
    QVERIFY2(report.detail.startsWith(road + QStringLiteral(": ")), qPrintable(report.detail));
    QVERIFY2(report.detail.contains(QLatin1String("it does not decode cleanly: ")), qPrintable(report.detail));
}

// Writes a video built by a test as `name` (and `reference` beside it,
// when not empty) into `folder` and repairs it; the job's one report (an
// empty one when a check failed).
inline VideoJobReport RepairBuilt(const QString &folder, const QString &name, const QByteArray &bytes,
                                  const QByteArray &reference = QByteArray())
{
    const QString input = folder + QLatin1Char('/') + name;
    const QString referencePath = reference.isEmpty() ? QString() : folder + QStringLiteral("/sample.bin");
    std::vector<VideoJobReport> reports;
    [&] {
        QVERIFY(WriteFileBytes(input, bytes));
        if (!reference.isEmpty())
            QVERIFY(WriteFileBytes(referencePath, reference));
        reports = RunVideoRepairJob({input}, QString(), referencePath);
        QCOMPARE(int(reports.size()), 1);
    }();
    return reports.size() == 1 ? reports[0] : VideoJobReport();
}

// Repairs a video built by a test (RepairBuilt) whose road `road` must
// answer `outcome`: "repaired" (the repaired video beside the index file
// and nothing else; its bytes are returned), "written" (the same file,
// left by a rebuild whose made-up frames do not decode: not repaired, in
// the decode check's words) or the reason it gives (only the index file
// left; an empty array is returned).
inline QByteArray RepairBuiltExpecting(const QString &folder, const QString &name, const QByteArray &bytes,
                                       const QByteArray &reference, const QString &road, const QString &outcome)
{
    const VideoJobReport report = RepairBuilt(folder, name, bytes, reference);
    QByteArray repaired;
    [&] {
        const bool written = outcome == QLatin1String("written");
        if (outcome != QLatin1String("repaired") && !written) {
            QVERIFY(!report.repaired);
            QCOMPARE(report.detail, road + QStringLiteral(": ") + outcome);
            QCOMPARE(WorkFiles(folder), QStringList());
            return;
        }
        if (written)
            CheckUndecodable(report, road);
        else
            QVERIFY2(report.repaired, qPrintable(report.detail));
        QCOMPARE(WorkFiles(folder), QStringList{name});
        repaired = ReadFileBytes(folder + QStringLiteral("/Repaired/") + name);
    }();
    return repaired;
}

// Repairs `damaged` of the folder `cases` (with the reference `reference`
// there, when one is named) into `out`; the video must come out repaired,
// with only itself and the index file in the work folder. The repaired
// file's path; empty when a check failed.
// `plays` false: the rebuilt file is left but is no repair, as the check
// found it does not decode cleanly. `detail` gets the report's reason.
inline QString RepairCase(const QString &cases, const QString &damaged, const QString &reference, const QString &out,
                          bool plays = true, QString *detail = nullptr)
{
    const auto reports = RunVideoRepairJob({cases + QLatin1Char('/') + damaged}, out,
                                           reference.isEmpty() ? QString() : cases + QLatin1Char('/') + reference);
    [&] {
        QCOMPARE(int(reports.size()), 1);
        if (detail)
            *detail = reports[0].detail;
        QVERIFY2(reports[0].repaired == plays, qPrintable(reports[0].detail));
        if (!plays)
            QVERIFY2(reports[0].detail.contains(QLatin1String("it does not decode cleanly: ")), qPrintable(reports[0].detail));
        QCOMPARE(WorkFiles(out), QStringList{damaged});
    }();
    return QTest::currentTestFailed() ? QString() : out + QStringLiteral("/Repaired/") + damaged;
}

// The bytes of a bad input: "random" (seeded) or "zeroed" (1 MiB), "empty", or
// "cut:<fixture>:<bytes>" (the first bytes of a file of `cases`).
inline QByteArray BadInputBytes(const QString &kind, const QString &cases)
{
    QByteArray bytes;
    if (kind == QLatin1String("random")) {
        // Always the same bytes, so that the outcome is too: random ones can
        // hold by chance a packet start a road takes (3 bytes make an M2TS
        // video packet).
        QRandomGenerator random(20261217);
        bytes.resize(1 << 20);
        for (char &c : bytes)
            c = char(random.generate());
    } else if (kind == QLatin1String("zeroed")) {
        bytes = QByteArray(1 << 20, '\0');
    } else if (kind.startsWith(QLatin1String("cut:"))) {
        bytes = ReadFileBytes(cases + QLatin1Char('/') + kind.section(QLatin1Char(':'), 1, 1))
                    .left(kind.section(QLatin1Char(':'), 2).toInt());
    }
    return bytes;
}

// Repairs the video `input` (alone in its folder): not repaired with
// `detail` (for an empty one, any reason of the road `road`), nothing in
// the work folder but the index file, nothing else beside the video, the
// video unchanged (compared with `before` unless that is empty).
inline void CheckRefused(const QString &input, const QString &detail, const QString &road, const QByteArray &before)
{
    const auto reports = RunVideoRepairJob({input}, QString(), QString());
    QCOMPARE(int(reports.size()), 1);
    QVERIFY(!reports[0].repaired);
    if (!detail.isEmpty())
        QCOMPARE(reports[0].detail, detail);
    else
        QVERIFY2(reports[0].detail.startsWith(road + QStringLiteral(": ")), qPrintable(reports[0].detail));
    const QFileInfo video(input);
    QCOMPARE(WorkFiles(video.absolutePath()), QStringList());
    QCOMPARE(Entries(video.absolutePath()), (QStringList{QStringLiteral("Repaired"), video.fileName()}));
    if (!before.isEmpty())
        QCOMPARE(ReadFileBytes(input), before);
}

// The bad input `kind` (BadInputBytes over `cases`) written as `name` into
// a fresh folder and repaired: refused as CheckRefused says.
inline void CheckBadInputRefused(const QString &name, const QString &kind, const QString &cases, const QString &detail,
                                 const QString &road = QString())
{
    QTemporaryDir dir;
    const QString input = dir.filePath(name);
    const QByteArray bytes = BadInputBytes(kind, cases);
    QVERIFY(WriteFileBytes(input, bytes));
    CheckRefused(input, detail, road, bytes);
}
