// The per-disk attribute history: days recorded by a clock the test moves,
// ten days kept with their sections, a day recorded twice, file names made
// from hostile or empty serials, and damaged or oversized files read back.
#include "drive_monitor/smart/AttributeHistory.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace monitor;

namespace {

const QDateTime kFirstDay(QDate(2026, 12, 1), QTime(9, 30, 0));

// One recording as the table fill makes it: the date line, the trim, the
// day's section with one attribute.
void Record(const AttributeHistoryPaths &paths, const QDateTime &now, const QString &value)
{
    AppendHistoryDate(paths.dates, HistoryDayName(now.date()));
    TrimAttributeHistory(paths.dates, paths.sections);
    HistoryDayWriter day(paths.sections, now);
    day.SetValue(QStringLiteral("Power Cycle Count"), value);
}

QStringList SectionsOf(const QString &path)
{
    return QSettings(path, QSettings::IniFormat).childGroups();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class TestMonitorAttributeHistory : public QObject
{
    Q_OBJECT

private slots:
    void tenDaysKept();
    void sameDayTwice();
    void fileNames_data();
    void fileNames();
    void damagedFiles();
};

void TestMonitorAttributeHistory::tenDaysKept()
{
    QTemporaryDir dir;
    const AttributeHistoryPaths paths = HistoryPathsOf(dir.path(), QStringLiteral("ZR123456"), QString());
    QStringList expected;
    for (int day = 0; day < 12; ++day) {
        const QDateTime now = kFirstDay.addDays(day);
        Record(paths, now, QString::number(100 + day));
        expected << HistoryDayName(now.date());
    }
    expected = expected.mid(2);
    QCOMPARE(ReadHistoryDates(paths.dates), expected);
    QStringList sections = SectionsOf(paths.sections);
    sections.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    QCOMPARE(sections, sortedExpected);
    QCOMPARE(ReadHistoryValue(paths.sections, expected.first(), QStringLiteral("Power Cycle Count")), qint64(102));
    QCOMPARE(ReadHistoryValue(paths.sections, QStringLiteral("01-12-2026"), QStringLiteral("Power Cycle Count")),
             qint64(0));
    // A list made longer by hand is brought back to ten days at once.
    QFile longer(paths.dates);
    QVERIFY(longer.open(QIODevice::Append));
    longer.write("30-11-2026\n29-11-2026\n");
    longer.close();
    TrimAttributeHistory(paths.dates, paths.sections);
    QCOMPARE(ReadHistoryDates(paths.dates).size(), kHistoryDays);
    QVERIFY(!ReadHistoryDates(paths.dates).contains(expected.first()));
    QVERIFY(!SectionsOf(paths.sections).contains(expected.first()));
}

void TestMonitorAttributeHistory::sameDayTwice()
{
    QTemporaryDir dir;
    const AttributeHistoryPaths paths = HistoryPathsOf(dir.path(), QStringLiteral("ZR1"), QString());
    Record(paths, kFirstDay, QStringLiteral("7"));
    const QDateTime later = kFirstDay.addSecs(3600);
    Record(paths, later, QStringLiteral("8"));
    QCOMPARE(ReadHistoryDates(paths.dates), QStringList{QStringLiteral("01-12-2026")});
    QCOMPARE(ReadHistoryValue(paths.sections, QStringLiteral("01-12-2026"), QStringLiteral("Power Cycle Count")),
             qint64(8));
    const QSettings settings(paths.sections, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("01-12-2026/CompleteDate")).toString(), later.toString(Qt::TextDate));
    // The key is stored under Qt's INI escaping of its blanks.
    QFile raw(paths.sections);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(raw.readAll().contains("Power%20Cycle%20Count=8"));
}

void TestMonitorAttributeHistory::fileNames_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("stem");
    QTest::newRow("plain") << "ZR123456" << "VZR" << "ZR123456";
    QTest::newRow("slashes and dots") << "../../etc/x" << "" << ".._.._etc_x";
    QTest::newRow("only dots") << ".." << "" << "__";
    QTest::newRow("blanks and backslash") << "WD-WX 1\\2" << "" << "WD-WX_1_2";
    QTest::newRow("empty serial") << "" << "Samsung SSD 870/EVO" << "unknown-Samsung_SSD_870_EVO";
}

void TestMonitorAttributeHistory::fileNames()
{
    QFETCH(QString, serial);
    QFETCH(QString, model);
    QFETCH(QString, stem);
    QCOMPARE(HistoryFileStem(serial, model), stem);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("smart-history"));
    const AttributeHistoryPaths paths = HistoryPathsOf(folder, serial, model);
    Record(paths, kFirstDay, QStringLiteral("1"));
    // Both files, and nothing else, in the folder itself.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QStringList expected{stem, stem + QStringLiteral("Date.txt")};
    expected.sort();
    QCOMPARE(files, expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestMonitorAttributeHistory::damagedFiles()
{
    QTemporaryDir dir;
    const AttributeHistoryPaths paths = HistoryPathsOf(dir.path(), QStringLiteral("D1"), QString());
    // Values that are no whole number read as 0; a 64-bit one reads whole.
    WriteFile(paths.sections, "[01-12-2026]\nA=12abc\nB=9223372036854775807\nC=-5\nD=99999999999999999999\n"
                              "[broken\n=x\n\x01\x02\x03\n");
    const QString day = QStringLiteral("01-12-2026");
    QCOMPARE(ReadHistoryValue(paths.sections, day, QStringLiteral("A")), qint64(0));
    QCOMPARE(ReadHistoryValue(paths.sections, day, QStringLiteral("B")), std::numeric_limits<qint64>::max());
    QCOMPARE(ReadHistoryValue(paths.sections, day, QStringLiteral("C")), qint64(-5));
    QCOMPARE(ReadHistoryValue(paths.sections, day, QStringLiteral("D")), qint64(0));
    QCOMPARE(ReadHistoryValue(paths.sections, QStringLiteral("02-12-2026"), QStringLiteral("A")), qint64(0));

    // Line ends of either kind and blank lines; a list without an end of line
    // gets the next day on a line of its own.
    WriteFile(paths.dates, "29-11-2026\r\n\r\n30-11-2026");
    AppendHistoryDate(paths.dates, day);
    QCOMPARE(ReadHistoryDates(paths.dates),
             (QStringList{QStringLiteral("29-11-2026"), QStringLiteral("30-11-2026"), day}));

    // Files far larger than any history are not parsed and not rewritten.
    const QByteArray huge(2 * 1024 * 1024, 'x');
    WriteFile(paths.dates, huge);
    const QByteArray oversized = "[01-12-2026]\nA=1\n" + huge;
    WriteFile(paths.sections, oversized);
    bool opened = false;
    QCOMPARE(ReadHistoryDates(paths.dates, &opened), QStringList());
    QVERIFY(opened);
    QCOMPARE(ReadHistoryValue(paths.sections, day, QStringLiteral("A")), qint64(0));
    { HistoryDayWriter writer(paths.sections, kFirstDay); writer.SetValue(QStringLiteral("A"), QStringLiteral("2")); }
    QCOMPARE(QFileInfo(paths.sections).size(), qint64(oversized.size()));
    // The oversized list starts again with the day recorded.
    AppendHistoryDate(paths.dates, day);
    QCOMPARE(ReadHistoryDates(paths.dates), QStringList{day});

    // A history folder that cannot be made: nothing opens, nothing breaks.
    WriteFile(dir.filePath(QStringLiteral("blocker")), "file");
    const AttributeHistoryPaths blocked = HistoryPathsOf(dir.filePath(QStringLiteral("blocker")), QStringLiteral("Z"), QString());
    AppendHistoryDate(blocked.dates, day);
    ReadHistoryDates(blocked.dates, &opened);
    QVERIFY(!opened);
}

QTEST_GUILESS_MAIN(TestMonitorAttributeHistory)
#include "tst_monitor_attribute_history.moc"
