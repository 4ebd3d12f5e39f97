// A test copies a fixture that ctest made once for the run only when it is
// one of the tests joined to it: ctest removes the shared folder as soon as
// those are done, so any other test could find it half removed. A test
// joined to it gets its own copy, whole, or of the files it names.
#include "FixtureRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Builds a small shared fixture folder in a temporary directory for each data row and checks what
// CopySharedFixture takes from it. A row gives the joined scripts, whether the fixture counts as
// made, and the files asked for, then the expected result and copied names. The two environment
// variables carry the folder and the joined list to the call, so they are set before it. The
// target is then listed and read back.
class TstSharedFixtureCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesOnlyWhatTheTestIsJoinedTo_data()
    {
        QTest::addColumn<QString>("joined");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("copied");

        const QStringList all{QStringLiteral("a.img"), QStringLiteral("b.img")};
        QTest::newRow("joined, whole folder") << "make_other.sh,make_x.sh" << true << QStringList{} << 1 << all;
        QTest::newRow("joined, one file") << "make_x.sh" << true << QStringList{"b.img"} << 1 << QStringList{"b.img"};
        // Result -1 comes with an empty list: a refused request must leave no files in the target.
        QTest::newRow("joined, a file it did not make") << "make_x.sh" << true << QStringList{"c.img"} << -1
                                                       << QStringList{};
        QTest::newRow("joined, not made") << "make_x.sh" << false << QStringList{} << -1 << QStringList{};
        QTest::newRow("joined to another script only") << "make_other.sh" << true << QStringList{} << -1
                                                      << QStringList{};
        // "make_x.sh.old" contains "make_x.sh", and "x.sh" is contained in it, so a substring
        // match either way would wrongly accept this row.
        QTest::newRow("a script whose name holds the joined one") << "make_x.sh.old,x.sh" << true << QStringList{}
                                                                 << -1 << QStringList{};
        QTest::newRow("joined to none") << "" << true << QStringList{} << -1 << QStringList{};
    }

    void copiesOnlyWhatTheTestIsJoinedTo()
    {
        QFETCH(QString, joined);
        QFETCH(bool, made);
        QFETCH(QStringList, names);
        QFETCH(int, result);
        QFETCH(QStringList, copied);

        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const QString folder = shared.filePath(QStringLiteral("make_x.sh"));
        QVERIFY(QDir().mkpath(folder));
        // Each file holds its own name, so the check at the end can tell a.img's bytes from
        // b.img's.
        for (const char *name : {"a.img", "b.img"}) {
            QFile f(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(name));
        }
        // The mark is make_x.sh.made, beside the folder and not in it. The images exist even
        // without it, so the "not made" row differs from the first only by this file.
        if (made) {
            QFile mark(folder + QStringLiteral(".made"));
            QVERIFY(mark.open(QIODevice::WriteOnly));
        }
        qputenv("SX_SHARED_FIXTURES", shared.path().toLocal8Bit());
        qputenv("SX_SHARED_SCRIPTS", joined.toLocal8Bit());

        QTemporaryDir into;
        QVERIFY(into.isValid());
        const QString target = into.filePath(QStringLiteral("fixture"));
        QString error;
        QCOMPARE(CopySharedFixture(QStringLiteral("make_x.sh"), QStringList{target} + names, 60000, &error), result);
        // A target that was never created lists as empty, which suits the -1 rows; sorting by name
        // gives the order the rows use.
        QStringList present = QDir(target).entryList(QDir::Files, QDir::Name);
        QCOMPARE(present, copied);
        for (const QString &name : qAsConst(present)) {
            QFile f(target + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), name.toLatin1());
        }
    }
};

QTEST_GUILESS_MAIN(TstSharedFixtureCopy)
#include "tst_shared_fixture_copy.moc"
