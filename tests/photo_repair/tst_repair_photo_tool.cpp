// The repair_photo tool as a user runs it: its arguments, one line per file
// with the verdict, and a private temporary folder that is gone at exit.
#include "PhotoFixtures.h"

#include <QProcess>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the tool left behind: its exit code, the non-empty lines of its standard output
// and the whole of its standard error. An exitCode still at -1 means the process did not start or
// did not end normally, so a comparison with 0, 1 or 2 then fails.
struct ToolRun
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// True only when the file opened and the write took every byte. An empty array counts as success,
// since 0 bytes written equals its size; empty.jpg is made that way.
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// The inputs are made once in initTestCase; each test then starts the tool as a process of its own
// through Run and judges it by exit code, printed lines and saved files. QtTest calls cleanup
// after each test function and each data row, so the check for leftovers covers them all.
class TstRepairPhotoTool : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Kept apart from dir_, whose input files stay for the whole test, so that cleanup can demand
    // an empty folder.
    QTemporaryDir tmp_; // the TMPDIR of every run
    JpegFixtures fixtures_;

    ToolRun Run(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set for the child process only. The QTemporaryDir objects of the tests are still made in
        // the test's own temporary folder and do not show up in tmp_.
        env.insert(QStringLiteral("TMPDIR"), tmp_.path());
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("SX_REPAIR_PHOTO"), args);
        ToolRun run;
        // No time limit on the wait. After a failed start or a crash the untouched ToolRun goes
        // back, with -1 and no lines.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = p.exitCode();
        // Skipping empty parts drops the piece after the last newline, so the size of lines is the
        // number of lines printed.
        run.lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.errors = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    QString Path(const QString &name) const { return dir_.filePath(name); }

private slots:
    void initTestCase()
    {
        // An unset variable fails here, which keeps the tests from running without a tool.
        QVERIFY(QFileInfo(qEnvironmentVariable("SX_REPAIR_PHOTO")).isExecutable());
        QString error;
        QVERIFY2(fixtures_.Make(&error), qPrintable(error));
        QByteArray noise(65536, Qt::Uninitialized);
        // A fixed seed gives the same noise in every run. The bound of 256 lets FF occur, so the
        // noise may hold marker-like bytes.
        QRandomGenerator rng(11);
        for (char &c : noise)
            c = char(rng.bounded(256));
        QVERIFY(WriteFile(Path(QStringLiteral("noise.jpg")), noise));
        QVERIFY(WriteFile(Path(QStringLiteral("empty.jpg")), QByteArray()));
        QVERIFY(WriteFile(Path(QStringLiteral("picture.gif")), "GIF89a"));
        QVERIFY(WriteFile(Path(QStringLiteral("photo.heic")), noise.left(100)));
    }

    void cleanup()
    {
        // Whatever the run did, it left nothing in the temporary folder.
        QCOMPARE(QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // %d stands for the input folder and %f for noise.jpg, a readable file, so in the rows that
    // name %f the options are what is refused.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no file") << QStringList();
        QTest::newRow("only options") << QStringList{"--out", "%d"};
        QTest::newRow("option without value") << QStringList{"%f", "--out"};
        QTest::newRow("unknown option") << QStringList{"--fast", "%f"};
        QTest::newRow("unreadable sample") << QStringList{"--sample", "%d/missing.jpg", "%f"};
        QTest::newRow("sample is a folder") << QStringList{"--sample", "%d", "%f"};
        QTest::newRow("out is no folder") << QStringList{"--out", "%f", "%f"};
        QTest::newRow("out missing") << QStringList{"--out", "%d/nowhere", "%f"};
    }

    void badArguments()
    {
        QFETCH(QStringList, args);
        // Changes the fetched copy in place: "%d/missing.jpg" becomes a path in dir_ where no file
        // was written.
        for (QString &a : args)
            a.replace(QLatin1String("%d"), dir_.path()).replace(QLatin1String("%f"), Path(QStringLiteral("noise.jpg")));
        const ToolRun run = Run(args);
        // Bad arguments give 2, apart from the 1 of an unreadable input. Nothing goes to standard
        // output, and the complaint is a single line.
        QCOMPARE(run.exitCode, 2);
        QVERIFY(run.lines.isEmpty());
        QCOMPARE(run.errors.count(QLatin1Char('\n')), 1);
        QVERIFY(run.errors.startsWith(QLatin1String("repair_photo: ")));
    }

    void oneLinePerFile()
    {
        const QStringList files = {Path(QStringLiteral("empty.jpg")), Path(QStringLiteral("noise.jpg")),
                                   Path(QStringLiteral("picture.gif")), Path(QStringLiteral("photo.heic"))};
        ToolRun run = Run(files);
        // A file that cannot be repaired is a result, not an error of the tool: four failures
        // still exit with 0.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 5);
        // Five columns split by tabs: verdict, input, first output, detail and djpeg's answer,
        // with "-" where there is no output.
        QCOMPARE(run.lines[0], QStringLiteral("failed\t%1\t-\tinvalid file\tdjpeg=-").arg(files[0]));
        QCOMPARE(run.lines[1], QStringLiteral("failed\t%1\t-\tinvalid file\tdjpeg=-").arg(files[1]));
        QCOMPARE(run.lines[2], QStringLiteral("failed\t%1\t-\tno output\tdjpeg=-").arg(files[2]));
        QCOMPARE(run.lines[3], QStringLiteral("failed\t%1\t-\tnot recognised\tdjpeg=-").arg(files[3]));
        // The time differs from run to run, so only its form is checked: digits, a point and three
        // decimals.
        QVERIFY(QRegularExpression(QStringLiteral("^files=4 repaired=0 damaged=0 failed=4 seconds=\\d+\\.\\d{3}$"))
                    .match(run.lines[4])
                    .hasMatch());
    }

    void unreadableFileEndsWithOne()
    {
        const QString missing = Path(QStringLiteral("gone.jpg"));
        const ToolRun run = Run({missing, Path(QStringLiteral("noise.jpg"))});
        QCOMPARE(run.exitCode, 1);
        // The missing file does not end the run: noise.jpg still gets its line, and the summary
        // counts both.
        QCOMPARE(run.lines.size(), 3);
        QCOMPARE(run.lines[0],
                 QStringLiteral("failed\t%1\t-\tcannot read: No such file or directory\tdjpeg=-").arg(missing));
        QVERIFY(run.lines[1].startsWith(QLatin1String("failed\t")));
        QVERIFY(run.lines[2].startsWith(QLatin1String("files=2 repaired=0 damaged=0 failed=2 ")));
    }

    // --out saves as the save command does: a second run into the same
    // folder reuses its RepairedFiles and gives the new copy a "Copy(n)_"
    // name; nothing is replaced. A result that cannot be saved is failed.
    void outFolderSavesWithoutReplacing()
    {
        QTemporaryDir out;
        const QString input = fixtures_.Jpeg(QStringLiteral("dqt-zeroed"));
        const QString first = out.filePath(QStringLiteral("RepairedFiles/dqt-zeroed.jpg"));
        ToolRun run = Run({QStringLiteral("--out"), out.path(), input});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.value(0), QStringLiteral("repaired\t%1\t%2\toutputs=1\tdjpeg=accepts").arg(input, first));
        const QByteArray saved = ReadAll(first);
        QVERIFY(QImage().loadFromData(saved));

        run = Run({QStringLiteral("--out"), out.path(), input});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.value(0), QStringLiteral("repaired\t%1\t%2\toutputs=1\tdjpeg=accepts")
                                         .arg(input, out.filePath(QStringLiteral("RepairedFiles/Copy(1)_dqt-zeroed.jpg"))));
        // The first result still holds the bytes read before the second run.
        QCOMPARE(ReadAll(first), saved);

        // A plain file takes the name RepairedFiles, so the folder cannot be made.
        QTemporaryDir blocked;
        QVERIFY(WriteFile(blocked.filePath(QStringLiteral("RepairedFiles")), "a file, not a folder"));
        run = Run({QStringLiteral("--out"), blocked.path(), input});
        QCOMPARE(run.lines.value(0),
                 QStringLiteral("failed\t%1\t-\tnot saved: the output folder cannot be made: Not a directory\tdjpeg=-")
                     .arg(input));
    }

    // Damaged headers and a stray byte repaired, cut data repaired with
    // visible damage, as djpeg sees them too; the thumbnails listed after
    // their picture, everything below DIR/RepairedFiles.
    void repairsDamagedJpegs()
    {
        QTemporaryDir out;
        const QStringList names = {"dqt-zeroed", "dht-ac-zeroed", "ff12", "cut60", "exif2"};
        // Paired with names by index; only cut60, at index 3, keeps visible damage.
        const QStringList verdicts = {"repaired", "repaired", "repaired", "repaired with visible damage", "repaired"};
        QStringList args{QStringLiteral("--out"), out.path()};
        for (const QString &name : names)
            args << fixtures_.Jpeg(name);
        const ToolRun run = Run(args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), names.size() + 1);
        const QString work = out.filePath(QStringLiteral("RepairedFiles"));
        for (int i = 0; i < names.size(); ++i) {
            const QStringList columns = run.lines[i].split(QLatin1Char('\t'));
            QCOMPARE(columns.value(0), verdicts[i]);
            QCOMPARE(columns.value(2), work + QLatin1Char('/') + names[i] + QStringLiteral(".jpg"));
            QCOMPARE(columns.value(4), verdicts[i] == QLatin1String("repaired") ? QStringLiteral("djpeg=accepts")
                                                                               : QStringLiteral("djpeg=warns"));
            // The damage left visible is what Qt's decoder warns about.
            if (verdicts[i] != QLatin1String("repaired"))
                QTest::ignoreMessage(QtWarningMsg, "Corrupt JPEG data: premature end of data segment");
            // The expected warning has to be announced before this load. QtTest also fails the
            // test if an announced message never comes, so the warning is required, not just
            // tolerated.
            QVERIFY(QImage().load(columns.value(2)));
        }
        QVERIFY(run.lines[3].split(QLatin1Char('\t')).value(3).startsWith(QLatin1String("outputs=1 | decoder: ")));
        // Three outputs, but two paths here: the picture itself already stands in column 2.
        QCOMPARE(run.lines[4].split(QLatin1Char('\t')).value(3),
                 QStringLiteral("outputs=3 | %1/Thumbnail Repaired/exif2_[T1].jpg | %1/Thumbnail Repaired/exif2_[T2].jpg")
                     .arg(work));
        // A damaged picture is not counted as repaired: 4 + 1 + 0 makes the 5 files.
        QVERIFY(run.lines[5].startsWith(QLatin1String("files=5 repaired=4 damaged=1 failed=0 ")));
    }

    // A file of several pictures joined: each picture is a thumbnail of its
    // own; the file itself is invalid, and the second try lists it from its
    // first table on.
    void repairsJoinedPictures()
    {
        QTemporaryDir out;
        const ToolRun run = Run({QStringLiteral("--out"), out.path(), fixtures_.Path(QStringLiteral("IMG.JPG"))});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 2);
        const QString thumbnails = out.filePath(QStringLiteral("RepairedFiles/Thumbnail Repaired"));
        // The first thumbnail fills the output column, and the other three of the 4 outputs follow
        // the count, the file itself last.
        QCOMPARE(run.lines[0], QStringLiteral("repaired\t%1\t%2/IMG_[T1].jpg\toutputs=4 | %2/IMG_[T2].jpg | "
                                              "%2/IMG_[T3].jpg | %3/IMG.JPG\tdjpeg=accepts")
                                   .arg(fixtures_.Path(QStringLiteral("IMG.JPG")), thumbnails,
                                        out.filePath(QStringLiteral("RepairedFiles"))));
    }

    // The lost header of a picture made whole from a sample of the same
    // camera; a JPEG sample does not repair HEIC files; a sample that
    // cannot serve is named as the reason, and nothing is tried with it.
    void sampleRepair()
    {
        const QString damaged = fixtures_.Path(QStringLiteral("header-lost.jpg"));
        ToolRun run = Run({QStringLiteral("--sample"), fixtures_.Path(QStringLiteral("sample.jpg")), damaged,
                           Path(QStringLiteral("photo.heic"))});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.size(), 3);
        QVERIFY2(run.lines[0].startsWith(QStringLiteral("repaired\t%1\t").arg(damaged)), qPrintable(run.lines[0]));
        // Without --out the test does not fix the folder, so the line is checked only from its two
        // ends.
        QVERIFY(run.lines[0].endsWith(QLatin1String("/header-lost.jpg\toutputs=1\tdjpeg=accepts")));
        // With a sample given, photo.heic ends as "no output"; without one, oneLinePerFile expects
        // "not recognised".
        QVERIFY(run.lines[1].endsWith(QLatin1String("\tno output\tdjpeg=-")));

        run = Run({QStringLiteral("--sample"), fixtures_.Path(QStringLiteral("zeros.jpg")), damaged});
        // This sample can be read, so the run is not refused with 2 as for a missing sample; the
        // reason stands on the line of the file.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines.value(0), QStringLiteral("failed\t%1\t-\tThe sample is not a JPEG photo: it holds no frame "
                                                    "header, tables or scan header to lend.\tdjpeg=-")
                                         .arg(damaged));
    }
};

// QImage and QProcess work without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TstRepairPhotoTool)
#include "tst_repair_photo_tool.moc"
