// Byte-order readers and time-stamp converters. Calendar results are checked
// against independent references where one exists on the system: GNU date for
// Unix and FILETIME instants (UTC and POSIX time-zone rules), Python's datetime
// for HFS+ seconds. FAT, decimal and digit-string decoding are display rules
// of their own and are checked against fixed tables.
#include "core/ByteOrder.h"
#include "core/TimeConverters.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QtTest>

#include <ctime>

namespace {

// Between 1601-01-01 (FILETIME origin) and 1970-01-01 (Unix origin).
constexpr qint64 kFileTimeToUnixSeconds = 11644473600;
// 1904 to 1969 hold 66 years and 17 leap days, which is 66 * 365 + 17 = 24107 days of 86400
// seconds. Add this to a Unix count to get an HFS+ count, subtract it for the way back.
constexpr qint64 kHfsToUnixSeconds = 2082844800;
// A FILETIME tick is 100 ns, so one millisecond is 10000 ticks.
constexpr quint64 kTicksPerSecond = 10000000;

// POSIX zone strings count the offset from local time to UTC, so "-1" means one hour ahead of UTC.
// M3.5.0 is the last Sunday in March, with 02:00 as the default switch time; "/3" moves the
// October switch to 03:00 local time.
const QByteArray kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
// Positive 5 is five hours behind UTC. Summer time runs from the second Sunday in March to the
// first Sunday in November.
const QByteArray kUsEastern = "EST5EDT,M3.2.0,M11.1.0";
const QByteArray kIndia = "IST-5:30";

// Fields a converter has no business writing keep these values.
SystemTime sentinel()
{
    // These values must stay different from the results the tables expect, or a field that was
    // wrongly written or wrongly skipped could pass unnoticed. No row expects the year 1111 or 777
    // milliseconds.
    SystemTime st;
    st.year = 1111;
    st.month = 11;
    st.dayOfWeek = 5;
    st.day = 22;
    st.hour = 11;
    st.minute = 22;
    st.second = 33;
    st.milliseconds = 777;
    return st;
}

QString sixFields(const SystemTime &st)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", st.year, st.month, st.day, st.hour,
                             st.minute, st.second);
}

QString allFields(const SystemTime &st)
{
    return sixFields(st) + QString::asprintf(".%03d w%d", st.milliseconds, st.dayOfWeek);
}

// For converters that fill the date and time but must leave the weekday and the milliseconds
// alone. A failing QCOMPARE returns from this helper alone: the test is marked as failed, yet its
// caller carries on with the next statement.
void expectSixFieldsOnly(const SystemTime &st, const QString &expected)
{
    QCOMPARE(sixFields(st), expected);
    QCOMPARE(st.dayOfWeek, sentinel().dayOfWeek);
    QCOMPARE(st.milliseconds, sentinel().milliseconds);
}

// Sets TZ for the lifetime of the object and puts the old value back.
class TzScope
{
public:
    // The members are initialised before the body runs, so the old value is saved before qputenv
    // replaces it. The environment belongs to the whole process, so scopes that overlap must end
    // in reverse order of their creation.
    explicit TzScope(const QByteArray &zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_oldZone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone rules; tzset makes it read the changed TZ again.
        tzset();
    }
    // Runs on early exits too, such as the return inside a failed QCOMPARE, so one failed row does
    // not leak its zone into the next.
    ~TzScope()
    {
        if (m_hadZone)
            qputenv("TZ", m_oldZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly over a zone that was set in between.
    TzScope(const TzScope &) = delete;
    TzScope &operator=(const TzScope &) = delete;

private:
    // Needed beside m_oldZone because qgetenv gives an empty array both for an unset TZ and for
    // one set to nothing, and the two must be restored differently.
    bool m_hadZone;
    QByteArray m_oldZone;
};

// Standard output of a reference program, trimmed; empty when it failed.
QString runReference(const QString &program, const QStringList &arguments,
                     const QByteArray &zone = QByteArray())
{
    // Changes go into a copy of the environment that is handed to the child, so this process keeps
    // its own TZ. With an empty zone the child inherits whatever TZ is set.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (!zone.isEmpty())
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started or ran longer than
    // 30 seconds. Each such case ends in an empty string, which callers must check before they
    // compare.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

// "YYYY-MM-DD hh:mm:ss w" of a Unix instant, in UTC or under the given rules.
QString dateReference(qint64 unixSeconds, const QByteArray &zone = QByteArray())
{
    // With no zone given, -u makes date ignore an inherited TZ. The arguments go to the program
    // without a shell, so the format needs no quotes despite its spaces. 1705526400 gives
    // "2024-01-17 21:20:00 3", where the last digit is the weekday with Sunday as 0.
    QStringList arguments;
    if (zone.isEmpty())
        arguments << QStringLiteral("-u");
    arguments << QStringLiteral("-d") << QStringLiteral("@%1").arg(unixSeconds)
              << QStringLiteral("+%Y-%m-%d %H:%M:%S %w");
    return runReference(QStringLiteral("date"), arguments, zone);
}

QString pythonHfsReference(quint32 hfsSeconds)
{
    // A datetime without a zone does plain calendar arithmetic, so TZ has no influence here. With
    // -c, sys.argv[1] is the first argument after the script text.
    static const QString script = QStringLiteral(
        "import datetime,sys; "
        "d=datetime.datetime(1904,1,1)+datetime.timedelta(seconds=int(sys.argv[1])); "
        "print(d.strftime('%Y-%m-%d %H:%M:%S'))");
    return runReference(QStringLiteral("python3"),
                        {QStringLiteral("-c"), script, QString::number(hfsSeconds)});
}

// Packs the day into bits 0-4, the month into bits 5-8 and the years since 1980 from bit 9 up.
// 2024-02-29 becomes 44 << 9 | 2 << 5 | 29 = 0x585D. Nothing is masked: month 13 still fits its
// field, while year 9999 goes past 16 bits, which the FAT display rows use on purpose.
quint32 fatDate(int year, int month, int day)
{
    return quint32((year - 1980) << 9 | month << 5 | day);
}

// The last argument is the stored count of two-second units, not seconds: 12:34:56 is fatTime(12,
// 34, 28) = 0x645C. Hour 24, minute 60 and count 30 fit their bit fields, so rows can build times
// that are out of range.
quint32 fatTime(int hour, int minute, int doubleSeconds)
{
    return quint32(hour << 11 | minute << 5 | doubleSeconds);
}

// Maps the name in a data row to the function under test and widens the result to 64 bits, so one
// table serves all widths. The plain readers ignore the flag. An unknown name ends the program
// through qFatal, so a typing error in a row cannot pass as a value of 0.
quint64 readWith(const QByteArray &op, const void *p, int flag)
{
    if (op == "ReadBigEndian16") return ReadBigEndian16(p);
    if (op == "ReadBigEndian32") return ReadBigEndian32(p);
    if (op == "ReadBigEndian64") return ReadBigEndian64(p);
    if (op == "ReadLittleEndian16") return ReadLittleEndian16(p);
    if (op == "ReadLittleEndian32") return ReadLittleEndian32(p);
    if (op == "ReadLittleEndian64") return ReadLittleEndian64(p);
    if (op == "SwapBytesIf16") return SwapBytesIf16(p, flag);
    if (op == "SwapBytesIf64") return SwapBytesIf64(p, static_cast<quint8>(flag));
    qFatal("unknown read %s", op.constData());
    return 0;
}

// The casts cut the value to the width of the writer, so a row for a narrow writer should hold a
// value that fits.
void writeWith(const QByteArray &op, void *p, quint64 value)
{
    if (op == "WriteBigEndian16") WriteBigEndian16(p, static_cast<quint16>(value));
    else if (op == "WriteBigEndian32") WriteBigEndian32(p, static_cast<quint32>(value));
    else if (op == "WriteBigEndian64") WriteBigEndian64(p, value);
    else if (op == "WriteLittleEndian16") WriteLittleEndian16(p, static_cast<quint16>(value));
    else if (op == "WriteLittleEndian32") WriteLittleEndian32(p, static_cast<quint32>(value));
    else if (op == "WriteLittleEndian64") WriteLittleEndian64(p, value);
    else qFatal("unknown write %s", op.constData());
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name plus "_data" first
// to build its rows; the test then runs once per row. A renamed test needs its data slot renamed
// with it. Converter tests start from sentinel(), which shows the fields a call left untouched as
// well as those it wrote.
class TimeConvertersTest : public QObject
{
    Q_OBJECT

private slots:
    void byteOrder_data();
    void byteOrder();
    void swapBytePairs_data();
    void swapBytePairs();

    void unixAndFileTimeInUtc_data();
    void unixAndFileTimeInUtc();
    void localTimeUnderZoneRules_data();
    void localTimeUnderZoneRules();

    void hfsSeconds_data();
    void hfsSeconds();
    void hfsFullTimeAcceptsNullRecord();

    void fieldDecoders_data();
    void fieldDecoders();
    void dosPackedToSystemTime_data();
    void dosPackedToSystemTime();
    void digitString_data();
    void digitString();
};

// The read and write rows share these columns. For a reader, bytes is the input and value the
// expected result; for a writer it is the other way round, and flag is unused. QFETCH looks
// columns up by name and needs the exact type, hence the quint64 casts in the rows.
void TimeConvertersTest::byteOrder_data()
{
    QTest::addColumn<QByteArray>("op");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("flag");
    QTest::addColumn<quint64>("value");

    const QByteArray be16 = QByteArray::fromHex("1234");
    const QByteArray be64 = QByteArray::fromHex("0102030405060708");
    QTest::newRow("BE16") << QByteArray("ReadBigEndian16") << be16 << 0 << quint64(0x1234);
    QTest::newRow("BE32") << QByteArray("ReadBigEndian32") << QByteArray::fromHex("12345678") << 0
                          << quint64(0x12345678);
    // A result that passed through a signed 32-bit type would widen to 0xFFFFFFFFFFFEFDFC in
    // readWith and fail here.
    QTest::newRow("BE32 top bit, no sign extension")
        << QByteArray("ReadBigEndian32") << QByteArray::fromHex("fffefdfc") << 0
        << quint64(0xFFFEFDFCu);
    QTest::newRow("BE64") << QByteArray("ReadBigEndian64") << be64 << 0
                          << quint64(0x0102030405060708ull);
    QTest::newRow("BE64 top bit") << QByteArray("ReadBigEndian64")
                                  << QByteArray::fromHex("8000000000000001") << 0
                                  << quint64(0x8000000000000001ull);
    QTest::newRow("LE16") << QByteArray("ReadLittleEndian16") << be16 << 0 << quint64(0x3412);
    QTest::newRow("LE32") << QByteArray("ReadLittleEndian32") << QByteArray::fromHex("12345678")
                          << 0 << quint64(0x78563412);
    QTest::newRow("LE64") << QByteArray("ReadLittleEndian64") << be64 << 0
                          << quint64(0x0807060504030201ull);

    // The flag is the low byte of a wider integer: only exactly 1 means big-endian.
    QTest::newRow("If16 flag 1") << QByteArray("SwapBytesIf16") << be16 << 1 << quint64(0x1234);
    QTest::newRow("If16 flag 2") << QByteArray("SwapBytesIf16") << be16 << 2 << quint64(0x3412);
    QTest::newRow("If16 flag 0") << QByteArray("SwapBytesIf16") << be16 << 0 << quint64(0x3412);
    QTest::newRow("If16 flag 0x101") << QByteArray("SwapBytesIf16") << be16 << 0x101
                                     << quint64(0x1234);
    QTest::newRow("If16 flag 0x100") << QByteArray("SwapBytesIf16") << be16 << 0x100
                                     << quint64(0x3412);
    // The low byte of -1 is 0xFF, which is not 1, so the bytes are read as little-endian.
    QTest::newRow("If16 flag -1") << QByteArray("SwapBytesIf16") << be16 << -1 << quint64(0x3412);
    QTest::newRow("If64 flag 1") << QByteArray("SwapBytesIf64") << be64 << 1
                                 << quint64(0x0102030405060708ull);
    QTest::newRow("If64 flag 0") << QByteArray("SwapBytesIf64") << be64 << 0
                                 << quint64(0x0807060504030201ull);
    QTest::newRow("If64 flag 2") << QByteArray("SwapBytesIf64") << be64 << 2
                                 << quint64(0x0807060504030201ull);

    QTest::newRow("write BE16") << QByteArray("WriteBigEndian16") << be16 << 0 << quint64(0x1234);
    QTest::newRow("write BE32") << QByteArray("WriteBigEndian32") << QByteArray::fromHex("fffefdfc")
                                << 0 << quint64(0xFFFEFDFCu);
    QTest::newRow("write BE64") << QByteArray("WriteBigEndian64") << be64 << 0
                                << quint64(0x0102030405060708ull);
    QTest::newRow("write LE16") << QByteArray("WriteLittleEndian16") << be16 << 0
                                << quint64(0x3412);
    QTest::newRow("write LE32") << QByteArray("WriteLittleEndian32")
                                << QByteArray::fromHex("12345678") << 0 << quint64(0x78563412);
    QTest::newRow("write LE64") << QByteArray("WriteLittleEndian64") << be64 << 0
                                << quint64(0x0807060504030201ull);
}

void TimeConvertersTest::byteOrder()
{
    QFETCH(QByteArray, op);
    QFETCH(QByteArray, bytes);
    QFETCH(int, flag);
    QFETCH(quint64, value);

    // On-disk fields are rarely aligned: work one byte into a guarded buffer.
    const char guard = char(0xEE);
    QByteArray buffer = guard + bytes + guard;
    if (op.startsWith("Write")) {
        // Keep the expected bytes before the buffer is filled. The fill wipes the payload, so a
        // byte the writer skips stays 0xEE and one written too far damages a guard. Writing 0x1234
        // as big-endian must give ee1234ee.
        QByteArray expected = buffer;
        buffer.fill(guard);
        writeWith(op, buffer.data() + 1, value);
        QCOMPARE(buffer.toHex(), expected.toHex());
    } else {
        QCOMPARE(readWith(op, buffer.constData() + 1, flag), value);
    }
}

// The count is in bytes, not pairs. With 3, the first pair of 00 41 00 42 is swapped and the third
// byte has no counted partner, which leaves 41 00 00 42. Zero and negative counts must change
// nothing.
void TimeConvertersTest::swapBytePairs_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray textAB = QByteArray::fromHex("00410042"); // "AB" as UTF-16BE
    QTest::newRow("AB to little-endian") << textAB << 4 << QByteArray::fromHex("41004200");
    QTest::newRow("only the counted pairs") << textAB << 2 << QByteArray::fromHex("41000042");
    QTest::newRow("odd count keeps last byte") << textAB << 3 << QByteArray::fromHex("41000042");
    QTest::newRow("count 0") << textAB << 0 << textAB;
    QTest::newRow("negative count") << textAB << -4 << textAB;
}

void TimeConvertersTest::swapBytePairs()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QByteArray, expected);

    // Swaps in place. QFETCH made bytes a copy of the row's value, so the table itself stays as it
    // was.
    SwapBytePairs(bytes.data(), count);
    QCOMPARE(bytes.toHex(), expected.toHex());
}

// The two flags follow different limits. ConvertUnixTime accepts 0 up to 32535215999, the last
// second of the year 3000 in UTC, while FileTimePartsToSystemTime accepts FILETIME values below
// 2^63.
void TimeConvertersTest::unixAndFileTimeInUtc_data()
{
    QTest::addColumn<qint64>("unixSeconds");
    QTest::addColumn<quint32>("ticks");        // 100-ns remainder added to the FILETIME
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<bool>("unixConvertible");
    QTest::addColumn<bool>("partsConvertible");

    QTest::newRow("Unix origin") << qint64(0) << 0u << 0 << true << true;
    QTest::newRow("1e9") << qint64(1000000000) << 0u << 0 << true << true;
    QTest::newRow("2^31") << qint64(2147483648) << 0u << 0 << true << true;
    QTest::newRow("2000-02-29 noon") << qint64(951825600) << 0u << 0 << true << true;
    QTest::newRow("2024-02-29 last second") << qint64(1709251199) << 0u << 0 << true << true;
    QTest::newRow("2024-01-17 21:20") << qint64(1705526400) << 0u << 0 << true << true;
    // 1239999 ticks are 123.9999 ms; the expected 123 shows that the rest is cut off, not rounded.
    QTest::newRow("sub-second truncated") << qint64(1705526400) << 1239999u << 123 << true << true;
    QTest::newRow("year 3000") << qint64(32503680000) << 0u << 0 << true << true;
    QTest::newRow("3000-12-31 23:59:59") << qint64(32535215999) << 0u << 0 << true << true;
    QTest::newRow("3001-01-01") << qint64(32535216000) << 0u << 0 << false << true;
    QTest::newRow("one second before Unix origin") << qint64(-1) << 0u << 0 << false << true;
    // 1900 is divisible by 100 but not by 400, so this instant directly follows 28 February.
    QTest::newRow("1900-03-01, no leap day in 1900")
        << qint64(-2203891200) << 0u << 0 << false << true;
    QTest::newRow("FILETIME origin") << -kFileTimeToUnixSeconds << 0u << 0 << false << true;
    // 0x7FFFFFFFFFFFFFFF, 0x8000000000000000 and 0xFFFFFFFFFFFFFFFF.
    QTest::newRow("FILETIME 2^63-1") << qint64(910692730085) << 4775807u << 477 << false << true;
    // One tick more than the row above sets the top bit of the 64-bit value. The calendar second
    // is the same, but the converter that takes two halves must now refuse it.
    QTest::newRow("FILETIME 2^63") << qint64(910692730085) << 4775808u << 477 << false << false;
    QTest::newRow("FILETIME 2^64-1") << qint64(1833029933770) << 9551615u << 955 << false << false;
}

void TimeConvertersTest::unixAndFileTimeInUtc()
{
    QFETCH(qint64, unixSeconds);
    QFETCH(quint32, ticks);
    QFETCH(int, milliseconds);
    QFETCH(bool, unixConvertible);
    QFETCH(bool, partsConvertible);
    if (QStandardPaths::findExecutable(QStringLiteral("date")).isEmpty())
        QSKIP("date is not installed");

    // date supplies the expected text, so these rows hold no calendar strings. Words 0 and 1 are
    // the date and time, and the rest is the weekday.
    const QString reference = dateReference(unixSeconds);
    QVERIFY2(!reference.isEmpty(), "date could not convert the instant");
    const QString dateTime = reference.section(QLatin1Char(' '), 0, 1);
    const int dayOfWeek = reference.section(QLatin1Char(' '), 2).toInt();

    // ConvertUnixTime follows TZ, so the zone has to be UTC to match the reference taken with -u.
    TzScope utc("UTC0");
    SystemTime st = sentinel();
    // A refused instant must return false and leave the whole record as it was, including the six
    // main fields.
    QCOMPARE(ConvertUnixTime(st, unixSeconds), unixConvertible);
    if (unixConvertible)
        expectSixFieldsOnly(st, dateTime);
    else
        QCOMPARE(allFields(st), allFields(sentinel()));

    // The sum is never negative in these rows, the smallest being 0 at the FILETIME origin. The
    // multiplication must be unsigned: the last row reaches exactly 2^64-1, which a signed 64-bit
    // product could not hold.
    const quint64 fileTime =
        quint64(unixSeconds + kFileTimeToUnixSeconds) * kTicksPerSecond + ticks;
    // Start again from the sentinel, or correct fields left by the previous converter could hide
    // one that this call failed to write. FileTimeToDate is checked on every row, including those
    // the other two converters refuse.
    st = sentinel();
    FileTimeToDate(st, fileTime);
    expectSixFieldsOnly(st, dateTime);

    st = sentinel();
    // The low 32 bits come first, then the high ones. Unlike the two calls above, this one also
    // fills in the milliseconds and the weekday.
    QCOMPARE(FileTimePartsToSystemTime(st, quint32(fileTime), quint32(fileTime >> 32)),
             partsConvertible);
    if (partsConvertible)
        QCOMPARE(allFields(st),
                 dateTime + QString::asprintf(".%03d w%d", milliseconds, dayOfWeek));
    else
        QCOMPARE(allFields(st), allFields(sentinel()));
}

void TimeConvertersTest::localTimeUnderZoneRules_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("unixSeconds");
    QTest::addColumn<bool>("unixConvertible");

    QTest::newRow("CET winter") << kCentralEurope << qint64(1704067200) << true;
    QTest::newRow("CET summer") << kCentralEurope << qint64(1720008000) << true;
    QTest::newRow("CET new year from UTC 23:00") << kCentralEurope << qint64(1704063600) << true;
    // This row and the next are one second apart across the March switch: 00:59:59 UTC is 01:59:59
    // local time, and 01:00:00 UTC is already 03:00:00.
    QTest::newRow("CET before spring forward") << kCentralEurope << qint64(1711846799) << true;
    QTest::newRow("CET after spring forward") << kCentralEurope << qint64(1711846800) << true;
    // In October local time repeats an hour: this instant shows 02:59:59 in summer time, and the
    // next second shows 02:00:00 in winter time.
    QTest::newRow("CET last second of autumn DST") << kCentralEurope << qint64(1729990799) << true;
    QTest::newRow("CET after fall back") << kCentralEurope << qint64(1729990800) << true;
    // The limit is on the instant; its local time may already be in 3001.
    QTest::newRow("CET last convertible") << kCentralEurope << qint64(32535215999) << true;
    QTest::newRow("CET past limit") << kCentralEurope << qint64(32535216000) << false;
    QTest::newRow("EST Unix origin, day before") << kUsEastern << qint64(0) << true;
    QTest::newRow("EDT summer") << kUsEastern << qint64(1720008000) << true;
    // Local time here is 1903-12-31 19:00:00, before the HFS+ origin. ConvertUnixTime refuses the
    // negative instant, but HfsTimeToLocalSystemTime must still convert it.
    QTest::newRow("EST HFS+ origin") << kUsEastern << -kHfsToUnixSeconds << false;
    QTest::newRow("EST HFS+ last second") << kUsEastern << qint64(4294967295) - kHfsToUnixSeconds
                                          << true;
    QTest::newRow("IST half-hour offset") << kIndia << qint64(1000000000) << true;
}

void TimeConvertersTest::localTimeUnderZoneRules()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, unixSeconds);
    QFETCH(bool, unixConvertible);
    if (QStandardPaths::findExecutable(QStringLiteral("date")).isEmpty())
        QSKIP("date is not installed");

    // The zone reaches date through the child's environment; the TzScope below sets it for the
    // converters in this process.
    const QString reference = dateReference(unixSeconds, zone);
    QVERIFY2(!reference.isEmpty(), "date could not convert the instant");
    const QString dateTime = reference.section(QLatin1Char(' '), 0, 1);

    TzScope scope(zone);
    SystemTime st = sentinel();
    QCOMPARE(ConvertUnixTime(st, unixSeconds), unixConvertible);
    if (unixConvertible)
        expectSixFieldsOnly(st, dateTime);
    else
        QCOMPARE(allFields(st), allFields(sentinel()));

    // The same instant is checked again as an HFS+ count. An unsigned 32-bit count ends in
    // February 2040, so the range test skips the rows around the year 3000, whose counts would
    // wrap in the cast.
    const qint64 hfsSeconds = unixSeconds + kHfsToUnixSeconds;
    if (hfsSeconds >= 0 && hfsSeconds <= 0xFFFFFFFFll) {
        st = sentinel();
        QVERIFY(HfsTimeToLocalSystemTime(st, quint32(hfsSeconds)));
        expectSixFieldsOnly(st, dateTime);
    }
}

// Rows sit on both sides of year ends and of the four-year cycle, whose 1461 days make 126230400
// seconds. The range 1904 to 2040 contains no century year without a leap day, since 2000 has one.
void TimeConvertersTest::hfsSeconds_data()
{
    QTest::addColumn<quint32>("hfsSeconds");

    QTest::newRow("origin 1904-01-01") << 0u;
    QTest::newRow("1904-02-29") << 5097600u;
    QTest::newRow("1904-12-31 23:59:59") << 31622399u;
    QTest::newRow("1905-01-01") << 31622400u;
    QTest::newRow("1907-12-31 23:59:59") << 126230399u;
    QTest::newRow("1908-01-01") << 126230400u;
    QTest::newRow("2000-02-29") << 3034627200u;
    QTest::newRow("2000-12-31 23:59:59") << 3061151999u;
    QTest::newRow("2023-06-14 15:30") << 3769601400u;
    QTest::newRow("2025-03-01, second year of a cycle") << 3823632000u;
    QTest::newRow("2039-12-31 23:59:59") << 4291833599u;
    QTest::newRow("last second 2040-02-06 06:28:15") << 4294967295u;
}

void TimeConvertersTest::hfsSeconds()
{
    QFETCH(quint32, hfsSeconds);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not installed");

    const QString reference = pythonHfsReference(hfsSeconds);
    QVERIFY2(!reference.isEmpty(), "python3 could not convert the count");

    SystemTime st = sentinel();
    HfsTimeToSystemTime(st, hfsSeconds);
    expectSixFieldsOnly(st, reference);

    st = sentinel();
    HfsTimeToFullSystemTime(&st, hfsSeconds);
    // This variant takes a pointer and writes the remaining two fields as zero. The weekday is
    // expected as 0 whatever the date is: 1904-01-01 was a Friday, yet its row expects w0.
    QCOMPARE(allFields(st), reference + QStringLiteral(".000 w0"));

    // Needed for the last converter, which applies the local zone. Under UTC it must agree with
    // the same Python reference.
    TzScope utc("UTC0");
    st = sentinel();
    QVERIFY(HfsTimeToLocalSystemTime(st, hfsSeconds));
    expectSixFieldsOnly(st, reference);
}

void TimeConvertersTest::hfsFullTimeAcceptsNullRecord()
{
    // There is no result to compare; the test passes when the call returns without crashing.
    HfsTimeToFullSystemTime(nullptr, 3823632000u);
}

void TimeConvertersTest::fieldDecoders_data()
{
    QTest::addColumn<bool>("fat"); // else decimal
    QTest::addColumn<quint32>("time");
    QTest::addColumn<quint32>("date");
    QTest::addColumn<QString>("expected");

    const quint32 jan1 = fatDate(1980, 1, 1);
    QTest::newRow("FAT 2024-02-29 12:34:56")
        << true << fatTime(12, 34, 28) << fatDate(2024, 2, 29) << "2024-02-29 12:34:56";
    // An all-zero date word has month 0 and day 0. Month 0 is shown as 12, as is month 13 below,
    // while day 0 stays 00.
    QTest::newRow("FAT date word 0") << true << 0u << 0u << "1980-12-00 00:00:00";
    // 0xBFFF holds hour 23, minute 63 and a seconds count of 31. The hour is kept and the two
    // fields out of range become 00.
    QTest::newRow("FAT time 0xBFFF") << true << 0xBFFFu << jan1 << "1980-01-01 23:00:00";
    // A count of 30 doubles to 60 and is shown as it is; 31 in the next row gives 00.
    QTest::newRow("FAT stored seconds 30") << true << 30u << jan1 << "1980-01-01 00:00:60";
    QTest::newRow("FAT stored seconds 31") << true << 31u << jan1 << "1980-01-01 00:00:00";
    QTest::newRow("FAT hour 24") << true << fatTime(24, 5, 1) << jan1 << "1980-01-01 00:05:02";
    QTest::newRow("FAT minute 60") << true << fatTime(7, 60, 1) << jan1 << "1980-01-01 07:00:02";
    QTest::newRow("FAT month 13") << true << 0u << fatDate(1980, 13, 1) << "1980-12-01 00:00:00";
    QTest::newRow("FAT largest word") << true << fatTime(23, 59, 29) << 0xFFFFu
                                      << "2107-12-31 23:59:58";
    QTest::newRow("FAT year 9999") << true << 0u << fatDate(9999, 1, 1) << "9999-01-01 00:00:00";
    QTest::newRow("FAT year 10000") << true << 0u << fatDate(10000, 1, 1) << "0000-01-01 00:00:00";

    // Decimal values read as hhmmss and DDMMYYYY with leading zeros lost: 93005 is 09:30:05 and
    // 1022024 is 01 02 2024.
    QTest::newRow("decimal 93005 1022024") << false << 93005u << 1022024u << "2024-02-01 09:30:05";
    QTest::newRow("decimal eight-digit date") << false << 235959u << 31122099u
                                              << "2099-12-31 23:59:59";
    QTest::newRow("decimal one-digit time") << false << 5u << 1012000u << "2000-01-01 00:00:05";
    QTest::newRow("decimal zeros") << false << 0u << 0u << "0000-00-00 00:00:00";
    // With one digit too many, 12 and 34 come from the front and 67 from the end, and the 5
    // between them is dropped. The nine-digit date below loses its 5 in the same way.
    QTest::newRow("decimal seven-digit time") << false << 1234567u << 1012000u
                                              << "2000-01-01 12:34:67";
    QTest::newRow("decimal six-digit date") << false << 0u << 122024u << "2024-12-00 00:00:00";
    QTest::newRow("decimal five-digit date") << false << 0u << 12024u << "2024-12-00 00:00:00";
    QTest::newRow("decimal nine-digit date") << false << 0u << 123456789u << "6789-34-12 00:00:00";
}

void TimeConvertersTest::fieldDecoders()
{
    QFETCH(bool, fat);
    QFETCH(quint32, time);
    QFETCH(quint32, date);
    QFETCH(QString, expected);

    SystemTime st = sentinel();
    if (fat)
        DosDateTimeToFields(st, time, date);
    else
        DecimalDateTimeToFields(st, time, date);
    expectSixFieldsOnly(st, expected);
}

// Here a field out of range makes the conversion fail, where DosDateTimeToFields substitutes a
// value or shows it. A failure clears the record to zeros instead of leaving the sentinel. The
// date column comes before the time column, the reverse of fieldDecoders_data.
void TimeConvertersTest::dosPackedToSystemTime_data()
{
    QTest::addColumn<quint32>("date");
    QTest::addColumn<quint32>("time");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("expected");

    const quint32 noon = fatTime(12, 0, 0);
    const QString cleared = QStringLiteral("0000-00-00 00:00:00.000 w0");
    QTest::newRow("2024-02-29 Thursday") << fatDate(2024, 2, 29) << fatTime(12, 34, 28) << true
                                         << "2024-02-29 12:34:56.000 w4";
    QTest::newRow("1980-01-01 Tuesday") << fatDate(1980, 1, 1) << 0u << true
                                        << "1980-01-01 00:00:00.000 w2";
    QTest::newRow("2000-02-29 Tuesday") << fatDate(2000, 2, 29) << noon << true
                                        << "2000-02-29 12:00:00.000 w2";
    QTest::newRow("2107-12-31 Saturday") << fatDate(2107, 12, 31) << fatTime(23, 59, 29) << true
                                         << "2107-12-31 23:59:58.000 w6";
    QTest::newRow("month 0") << fatDate(2024, 0, 1) << noon << false << cleared;
    QTest::newRow("month 13") << fatDate(2024, 13, 1) << noon << false << cleared;
    QTest::newRow("day 0") << fatDate(2024, 1, 0) << noon << false << cleared;
    QTest::newRow("April 31") << fatDate(2024, 4, 31) << noon << false << cleared;
    QTest::newRow("February 30") << fatDate(2024, 2, 30) << noon << false << cleared;
    QTest::newRow("2023-02-29") << fatDate(2023, 2, 29) << noon << false << cleared;
    // 2100 is not a leap year, and the FAT range up to 2107 includes it, so a check on division by
    // four alone would fail here.
    QTest::newRow("2100-02-29, century") << fatDate(2100, 2, 29) << noon << false << cleared;
    QTest::newRow("hour 24") << fatDate(2024, 1, 1) << fatTime(24, 0, 0) << false << cleared;
    QTest::newRow("minute 60") << fatDate(2024, 1, 1) << fatTime(0, 60, 0) << false << cleared;
    QTest::newRow("second 60") << fatDate(2024, 1, 1) << fatTime(0, 0, 30) << false << cleared;
}

void TimeConvertersTest::dosPackedToSystemTime()
{
    QFETCH(quint32, date);
    QFETCH(quint32, time);
    QFETCH(bool, valid);
    QFETCH(QString, expected);

    SystemTime st = sentinel();
    // The date forms the high word and the time the low word: 2024-02-29 12:34:56 is 0x585D645C.
    // Dates up to 2107 fit 16 bits, so the shift loses nothing.
    QCOMPARE(DosDateTimeToSystemTime(st, date << 16 | time), valid);
    QCOMPARE(allFields(st), expected);
}

// Fields sit at fixed positions, YYYYMMDDhhmmss. A group that is absent or contains a character
// other than a digit becomes 0 without disturbing the groups after it.
void TimeConvertersTest::digitString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full") << "20240229123456" << "2024-02-29 12:34:56";
    QTest::newRow("date only") << "20240229" << "2024-02-29 00:00:00";
    QTest::newRow("letters in month") << "2024AB29123456" << "2024-00-29 12:34:56";
    // The groups are "-2" and "+9". A general number parser would accept both signs, so this row
    // demands that each character be a digit.
    QTest::newRow("sign in day") << "2024-2+9123456" << "2024-00-00 12:34:56";
    QTest::newRow("empty") << "" << "0000-00-00 00:00:00";
    QTest::newRow("no range check") << "20241399256199" << "2024-13-99 25:61:99";
}

void TimeConvertersTest::digitString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    SystemTime st = sentinel();
    ParseDigitDateTime(st, text);
    expectSixFieldsOnly(st, expected);
}

// Creates a QCoreApplication without a GUI, so the tests run with no display. The moc file has to
// be included here because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TimeConvertersTest)
#include "tst_time_converters.moc"
