// Calendar fields to Windows file times: known instants and every range
// check of the Windows conversion.
#include "platform/FileTime.h"

#include <QtTest>

// File times count units of 100 nanoseconds from the start of 1601, so one millisecond is 10000
// units and one second is 10000000.
class TestFileTime : public QObject
{
    Q_OBJECT
private slots:
    void convert_data()
    {
        QTest::addColumn<QList<int>>("fields"); // y m d h min s ms
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint64>("fileTime");
        QTest::newRow("epoch") << QList<int>{1601, 1, 1, 0, 0, 0, 0} << true << quint64(0);
        // 369 years with 89 leap days make 134774 days, or 11644473600 seconds; times 10000000
        // gives this value.
        QTest::newRow("unix epoch") << QList<int>{1970, 1, 1, 0, 0, 0, 0} << true
                                    << quint64(116444736000000000ull);
        QTest::newRow("2000-02-29 12:34:56.789") << QList<int>{2000, 2, 29, 12, 34, 56, 789} << true
                                                 << quint64(125963012967890000ull);
        // The latest time that is accepted; its value still fits a signed 64-bit number. The first
        // day of the next year is refused below.
        QTest::newRow("last instant") << QList<int>{30827, 12, 31, 23, 59, 59, 999} << true
                                      << quint64(0x7FFF35F4F06C58F0ull);
        QTest::newRow("year 1600") << QList<int>{1600, 12, 31, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("year 30828") << QList<int>{30828, 1, 1, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("month 0") << QList<int>{2020, 0, 1, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("month 13") << QList<int>{2020, 13, 1, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("day 0") << QList<int>{2020, 5, 0, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("April 31") << QList<int>{2020, 4, 31, 0, 0, 0, 0} << false << quint64(0);
        // 1900 is divisible by 100 but not by 400, so it has no February 29, while 2000 in the
        // good rows has one.
        QTest::newRow("1900-02-29") << QList<int>{1900, 2, 29, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("2023-02-29") << QList<int>{2023, 2, 29, 0, 0, 0, 0} << false << quint64(0);
        QTest::newRow("hour 24") << QList<int>{2020, 1, 1, 24, 0, 0, 0} << false << quint64(0);
        QTest::newRow("minute 60") << QList<int>{2020, 1, 1, 0, 60, 0, 0} << false << quint64(0);
        // Seconds end at 59; a leap second written as 60 is refused.
        QTest::newRow("second 60") << QList<int>{2020, 1, 1, 0, 0, 60, 0} << false << quint64(0);
        QTest::newRow("ms 1000") << QList<int>{2020, 1, 1, 0, 0, 0, 1000} << false << quint64(0);
    }
    void convert()
    {
        QFETCH(QList<int>, fields);
        QFETCH(bool, ok);
        QFETCH(quint64, fileTime);
        SystemTime st;
        st.year = quint16(fields[0]);
        st.month = quint16(fields[1]);
        st.day = quint16(fields[2]);
        st.hour = quint16(fields[3]);
        st.minute = quint16(fields[4]);
        st.second = quint16(fields[5]);
        st.milliseconds = quint16(fields[6]);
        // A recognisable start value shows that a refused time leaves the output untouched: it
        // must still be 12345 after a failure.
        quint64 out = 12345;
        QCOMPARE(platform::SystemTimeToFileTime(st, &out), ok);
        QCOMPARE(out, ok ? fileTime : quint64(12345));
    }
};

QTEST_GUILESS_MAIN(TestFileTime)
#include "tst_file_time.moc"
