// The RAR archive classes on RAR 4 archives written by make_rar4.py, with
// bsdtar and 7z as oracles: the records (names with '/', sizes, folder and
// file attributes, DOS times, the encrypted mark), the name indexes, each
// entry's bytes against bsdtar -xOf, an encrypted entry refused, the open
// modes, the path cut, reopening on another archive, and damaged copies
// that give an error or a short list.
#include "ArchiveOracles.h"
#include "TestPaths.h"
#include "ui/preview/rar/QtRAR.h"
#include "ui/preview/rar/QtRARFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array when the file can't be opened, so an absent .bin fixture shows up as a
// mismatch against the entry's bytes instead of stopping the run.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "yyyy-MM-dd hh:mm:ss" of a DOS time; empty for 0.
QString DosText(quint32 v)
{
    // Month and day of a zero value would print as 00. The empty string is what the Modified
    // column of an entry without a time is compared with.
    if (v == 0)
        return QString();
    // Year from 1980 in the top 7 bits, then month, day, hour, minute and seconds halved.
    // 0x58CF6DAA gives 44, 6, 15, 13, 45 and 10, printed as 2024-06-15 13:45:20; odd seconds can't
    // be stored.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg((v >> 25) + 1980)
        .arg((v >> 21) & 0x0F, 2, 10, QLatin1Char('0'))
        .arg((v >> 16) & 0x1F, 2, 10, QLatin1Char('0'))
        .arg((v >> 11) & 0x1F, 2, 10, QLatin1Char('0'))
        .arg((v >> 5) & 0x3F, 2, 10, QLatin1Char('0'))
        .arg((v & 0x1F) * 2, 2, 10, QLatin1Char('0'));
}

// What the library says as it refuses an encrypted entry.
const char kEncryptedRefused[] = "QtRARFile::open: encrypted entries are not available on this system";

} // namespace

// The slots share one temporary folder of fixtures, filled once by initTestCase. entries.rar is
// only read; the damage rows write their altered bytes to damaged.rar, so the slots don't depend
// on each other's order.
class TestQtRAR : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_entries;

    // An empty result may mean a refused open or an entry without bytes; only *error tells them
    // apart. It holds the state right after open, so a failure during readAll would not appear in
    // it.
    QByteArray Unpacked(const QString &archive, const QString &name, Qt::CaseSensitivity cs, int *error)
    {
        QtRARFile file(archive, name, cs);
        const bool opened = file.open(QIODevice::ReadOnly);
        *error = file.error();
        if (!opened)
            return QByteArray();
        const QByteArray bytes = file.readAll();
        file.close();
        return bytes;
    }

private slots:
    void initTestCase()
    {
        // A skip inside initTestCase makes Qt Test skip the whole class, so the slots below can
        // use both tools without checking again.
        if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty())
            QSKIP("bsdtar (libarchive-tools) or 7z (p7zip-full) missing");
        // Starts at a failing value, so a run that never sets an exit code can't pass the check
        // below.
        int code = -1;
        QString error;
        RunProgram(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_rar4.py")), m_dir.path()}, &code,
                   &error);
        QVERIFY2(code == 0, qPrintable(error));
        m_entries = m_dir.filePath(QStringLiteral("entries.rar"));
    }

    // The records equal what bsdtar and 7z read.
    void recordsEqualTheOracles()
    {
        QtRAR rar(m_entries);
        QVERIFY(rar.open(QtRAR::ModeList));
        QCOMPARE(rar.error(), 0);
        QCOMPARE(rar.mode(), QtRAR::ModeList);
        // bsdtar prints one name per line; skipping empty parts drops the piece after the last
        // newline. The lists are compared in order, so the archive's own entry order is checked
        // too.
        const QStringList bsdtar =
            RunProgram(QStringLiteral("bsdtar"), {"-tf", m_entries}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rar.fileNameList(), bsdtar);
        const auto oracle = SevenZipEntries(m_entries);
        // Has to come before the loop: a failed QCOMPARE leaves the slot, which keeps the at(i)
        // calls on both lists within range.
        QCOMPARE(rar.entriesCount(), oracle.size());
        for (int i = 0; i < oracle.size(); ++i) {
            const QtRARFileInfo &info = rar.fileInfoList().at(i);
            const auto &row = oracle.at(i);
            QCOMPARE(info.name, row.value(QStringLiteral("Path")));
            QCOMPARE(QString::number(info.unpackedSize), row.value(QStringLiteral("Size")));
            // 0x10 is the DOS folder bit and 0x20 the archive bit. The whole value is compared, so
            // a further bit such as read-only would fail.
            QCOMPARE(info.attributes, row.value(QStringLiteral("Folder")) == QLatin1String("+") ? 0x10u : 0x20u);
            // The first 19 characters are the date and time to the second; a fraction after them,
            // which a DOS time can't hold, is cut off.
            QCOMPARE(DosText(info.dosTime), row.value(QStringLiteral("Modified")).left(19));
            QCOMPARE(info.isEncrypted(), row.value(QStringLiteral("Encrypted")) == QLatin1String("+"));
            QCOMPARE(info.archivePath, m_entries);
            // Not given by libarchive.
            QCOMPARE(info.packedSize, 0u);
            QCOMPARE(info.crc32, 0u);
        }
        QVERIFY(rar.isFilesEncrypted());
        QVERIFY(rar.comment().isEmpty());
        rar.close();
        QVERIFY(!rar.isOpen());
        // Closing must drop the records as well, or a closed archive would still report its old
        // entries.
        QCOMPARE(rar.entriesCount(), 0);
        QtRAR plain(m_dir.filePath(QStringLiteral("plain.rar")));
        QVERIFY(plain.open(QtRAR::ModeExtract));
        QCOMPARE(plain.fileNameList(), QStringList({"a.txt", "b.txt"}));
        QVERIFY(!plain.isFilesEncrypted());
    }

    // Each entry's bytes are bsdtar's; of two entries of one name the later
    // is the one reached.
    void entryBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position"); // of the fixture's .bin file
        QTest::newRow("in a folder") << "dir/File.TXT" << 2;
        QTest::newRow("10240 bytes") << "big.bin" << 3;
        QTest::newRow("between the dups") << "other.txt" << 5;
        QTest::newRow("the later dup") << "dup.txt" << 6;
        QTest::newRow("zero time") << "zero.txt" << 7;
    }
    void entryBytes()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        int error = -1;
        const QByteArray bytes = Unpacked(m_entries, name, Qt::CaseSensitive, &error);
        QCOMPARE(error, 0);
        QCOMPARE(bytes, FileBytes(m_dir.filePath(QStringLiteral("%1.bin").arg(position))));
        // bsdtar extracts every entry that matches the name, so for dup.txt it would write both
        // bodies one after the other. That row relies on the .bin file alone.
        if (name != QLatin1String("dup.txt"))
            QCOMPARE(bytes, RunProgramBytes(QStringLiteral("bsdtar"), {"-xOf", m_entries, name}));
    }

    void caseOfNames()
    {
        QtRAR rar(m_entries);
        QVERIFY(rar.open(QtRAR::ModeExtract));
        QVERIFY(rar.setCurrentFile(QStringLiteral("DIR/FILE.TXT"), Qt::CaseInsensitive));
        // The current name is the archive's own spelling, not the one that was asked for.
        QCOMPARE(rar.currentFileName(), QStringLiteral("dir/File.TXT"));
        QVERIFY(!rar.setCurrentFile(QStringLiteral("DIR/FILE.TXT"), Qt::CaseSensitive));
        QVERIFY(rar.setCurrentFile(QStringLiteral("dup.txt")));
        QtRARFileInfo info;
        QVERIFY(rar.currentFileInfo(&info));
        // The size shows which of the two dup.txt records was picked, so the record lookup is held
        // to the same rule as the unpacking.
        QCOMPARE(info.unpackedSize, 19u);
        int error = -1;
        QCOMPARE(Unpacked(m_entries, QStringLiteral("DIR/FILE.TXT"), Qt::CaseInsensitive, &error),
                 FileBytes(m_dir.filePath(QStringLiteral("2.bin"))));
    }

    // An encrypted entry is refused, never its stored bytes handed out.
    void encryptedEntryRefused()
    {
        QtRARFile file(m_entries, QStringLiteral("secret.txt"));
        // Must stand before the call. Qt Test also fails the slot if the announced message never
        // comes, so this checks the warning as well as silencing it.
        QTest::ignoreMessage(QtWarningMsg, kEncryptedRefused);
        QVERIFY(!file.open(QIODevice::ReadOnly));
        QVERIFY(!file.isOpen());
        QCOMPARE(file.error(), int(QtRARFile::kEncryptedEntryError));
    }

    void openModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opens");
        QTest::newRow("read only") << int(QIODevice::ReadOnly) << true;
        // Text mode makes QIODevice translate line ends, which would change an archive entry's
        // bytes.
        QTest::newRow("read only, text") << int(QIODevice::ReadOnly | QIODevice::Text) << false;
        QTest::newRow("read and write") << int(QIODevice::ReadWrite) << false;
    }
    void openModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, opens);
        QtRARFile file(m_entries, QStringLiteral("big.bin"));
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, "QtRARFile::open: only support ReadOnly OpenMode");
        QCOMPARE(file.open(QIODevice::OpenMode(mode)), opens);
        QCOMPARE(file.isOpen(), opens);
        if (!opens)
            return;
        QCOMPARE(file.size(), qint64(10240));
        QCOMPARE(file.usize(), qint64(10240));
        QCOMPARE(file.actualFileName(), QStringLiteral("big.bin"));
        QTest::ignoreMessage(QtWarningMsg, "QtRARFile::open: already opened");
        // The refused second open must leave the first one untouched: the read that follows still
        // starts at 0, so 100 bytes put the position at 100 and leave 10240 - 100 = 10140.
        QVERIFY(!file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(100).size(), 100);
        QCOMPARE(file.pos(), qint64(100));
        QCOMPARE(file.bytesAvailable(), qint64(10140));
        file.readAll();
        QVERIFY(file.atEnd());
        file.close();
        // Opened again after a close.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().size(), 10240);
    }

    void archiveOwnership()
    {
        QtRARFile own(m_entries, QStringLiteral("big.bin"));
        QVERIFY(!own.rar());
        QCOMPARE(own.arcName(), m_entries);
        // Not opened here: the open of the borrowing file below does it, which is why the archive
        // is found open after the block.
        QtRAR shared(m_entries);
        {
            // The inner block destroys this file before the archive, so the check after it covers
            // the destructor as well as close().
            QtRARFile borrowed(&shared, nullptr);
            borrowed.setFileName(QStringLiteral("other.txt"));
            QCOMPARE(borrowed.rar(), &shared);
            QVERIFY(borrowed.open(QIODevice::ReadOnly));
            QCOMPARE(borrowed.readAll(), FileBytes(m_dir.filePath(QStringLiteral("5.bin"))));
            borrowed.close();
        }
        // The caller's archive outlives the file and stays open.
        QVERIFY(shared.isOpen());
        QtRARFile none;
        QTest::ignoreMessage(QtWarningMsg, "QtRARFile::open: archive is null");
        QVERIFY(!none.open(QIODevice::ReadOnly));
        QVERIFY(none.arcName().isEmpty());
    }

    // setArchiveName waits for a close; after one, the first archive's
    // names are gone.
    void anotherArchive()
    {
        QtRAR rar(m_entries);
        QVERIFY(rar.open(QtRAR::ModeList));
        QTest::ignoreMessage(QtWarningMsg, "QtRAR::setArchiveName: Archive is open now! Close it first.");
        rar.setArchiveName(m_dir.filePath(QStringLiteral("plain.rar")));
        // The refused call must leave the old path in place, not only print its warning.
        QCOMPARE(rar.archiveName(), m_entries);
        rar.close();
        rar.setArchiveName(m_dir.filePath(QStringLiteral("plain.rar")));
        QVERIFY(rar.open(QtRAR::ModeExtract));
        // big.bin is in the first archive only; finding it here would mean its name index survived
        // the close.
        QVERIFY(!rar.setCurrentFile(QStringLiteral("big.bin")));
        QVERIFY(rar.setCurrentFile(QStringLiteral("b.txt")));
        QVERIFY(!rar.open(QtRAR::ModeList)); // already open
        QVERIFY(!QtRAR(m_entries).open(QtRAR::ModeClosed));
    }

    // The path reaches libarchive cut to 2047 characters.
    void pathCut()
    {
        QString folder = m_dir.path();
        // Each turn adds 201 characters, so the folder ends at 1827 to 2027 unless it was longer
        // already. With the slash and ".rar" that leaves 15 to 215 letters for the file name,
        // within the usual limit of 255 for one path part.
        while (folder.size() < 2047 - 220)
            folder += QLatin1Char('/') + QString(200, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(folder));
        QString exact = folder + QLatin1Char('/');
        exact += QString(2047 - exact.size() - 4, QLatin1Char('a')) + QStringLiteral(".rar");
        QCOMPARE(exact.size(), 2047);
        QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("plain.rar")), exact));
        // 2047 + 953 = 3000 characters. No file has this long name, so the open can succeed only
        // if the tail is cut off and plain.rar's copy is reached.
        QtRAR rar(exact + QString(953, QLatin1Char('x')));
        QVERIFY(rar.open(QtRAR::ModeList));
        QCOMPARE(rar.entriesCount(), 2);
    }

    // Damaged archives: an error or a short list, never a crash.
    void damaged_data()
    {
        // "zip", "crc", "size" and "cut:N" choose how the bytes are altered; other names are files
        // of the fixture folder. maxEntries is an upper bound, as a damaged archive may list
        // fewer.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("maxEntries");
        QTest::newRow("no entries") << "empty.rar" << true << 0;
        QTest::newRow("missing") << "missing.rar" << false << 0;
        QTest::newRow("a ZIP") << "zip" << false << 0;
        QTest::newRow("marker only: no entries") << "cut:7" << true << 0;
        QTest::newRow("cut inside the archive header") << "cut:12" << true << 0;
        QTest::newRow("cut inside the big entry") << "cut:5000" << true << 3;
        QTest::newRow("cut before the end block") << "cut:-7" << true << 8;
        QTest::newRow("a header's CRC broken") << "crc" << true << 2;
        QTest::newRow("a size past the end") << "size" << true << 3;
    }
    void damaged()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QFETCH(int, maxEntries);
        QByteArray bytes = FileBytes(m_entries);
        QString path = m_dir.filePath(name);
        if (name == QLatin1String("zip")) {
            // An end of central directory record of 4 + 18 = 22 bytes, which is a complete ZIP
            // without entries.
            bytes = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
        } else if (name.startsWith(QLatin1String("cut:"))) {
            const int at = name.mid(4).toInt();
            // A positive number keeps that many bytes from the start, a negative one drops them
            // from the end: cut:5000 keeps 5000, cut:-7 loses the last 7.
            bytes = at > 0 ? bytes.left(at) : bytes.left(bytes.size() + at);
        } else if (name == QLatin1String("crc")) {
            // The third file header (big.bin): its name's first letter.
            const int at = bytes.indexOf("big.bin");
            // The header's stored CRC is left as it was, so it no longer matches the name. Only
            // entries before this one may be listed.
            bytes[at] = 'p';
        } else if (name == QLatin1String("size")) {
            // big.bin's packed size made far larger than the file.
            const int at = bytes.indexOf("big.bin") - 25;
            bytes[at + 3] = char(0x7f);
        } else {
            path = m_dir.filePath(name);
            // Empty bytes mean nothing is written below, so the path keeps naming the fixture
            // file, or no file at all for missing.rar.
            bytes.clear();
        }
        if (!bytes.isEmpty()) {
            path = m_dir.filePath(QStringLiteral("damaged.rar"));
            // Declared inside the block so that its destructor flushes and closes the file before
            // QtRAR opens the same path.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        QtRAR rar(path);
        QCOMPARE(rar.open(QtRAR::ModeList), opens);
        // A cut archive that still opens must report no error; its damage shows only in the
        // shorter list.
        QCOMPARE(rar.error() != 0, !opens);
        QVERIFY(rar.entriesCount() <= maxEntries);
        for (const QString &entry : rar.fileNameList()) {
            QtRARFile file(path, entry);
            if (entry == QLatin1String("secret.txt"))
                QTest::ignoreMessage(QtWarningMsg, kEncryptedRefused);
            // An entry either gives its full unpacked size or is refused with an error. Data that
            // ends early must not come out as a shorter file.
            if (file.open(QIODevice::ReadOnly))
                QCOMPARE(file.readAll().size(), int(file.usize()));
            else
                QVERIFY(file.error() != 0);
        }
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestQtRAR)
#include "tst_qtrar.moc"
