// The archive road of the preview on a scanned FAT32 volume of ZIP archives
// by Info-ZIP, 7-Zip and Python's zipfile and RAR 4 archives of
// make_rar4.py: the rows against zipinfo, bsdtar and 7z -slt (names, sizes,
// packed sizes, dates), the type rule on exact DOS attributes and Unix mode
// bits, sorting by the plain values, "No Preview" for archives without
// entries and for a RAR named .zip.rar, the copy deleted and the busy mark
// clear; the row texts, DOS times and date forms as tables.
#include "ArchiveOracles.h"
#include "PreviewVolumeFixture.h"
#include "ProgramOutput.h"
#include "platform/PrivateTempFolder.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// 7z l -slt's entries by their path (without a folder's trailing '/').
QHash<QString, QHash<QString, QString>> SevenZipByPath(const QString &archive)
{
    // A path that occurs twice keeps only its last entry, since insert() replaces the earlier
    // value, so the map suits look-ups but not counting.
    QHash<QString, QHash<QString, QString>> byPath;
    for (const auto &entry : SevenZipEntries(archive))
        byPath.insert(entry.value(QStringLiteral("Path")), entry);
    return byPath;
}

} // namespace

// The volume is prepared once in initTestCase(), and every preview goes through the same page and
// preview window. A test calls Show() with an archive's name and then reads the window directly or
// through Rows(), while cleanup() checks after each data row that the preview left nothing behind.
// The table tests for row texts, DOS times and date forms call the converting functions directly
// and open no archive.
class TestArchivePreview : public QObject
{
    Q_OBJECT

    PreviewVolumeFixture m_volume;
    // Borrowed from m_volume, which owns the page. It stays null when the run is skipped before
    // the volume is ready, and cleanup() relies on that.
    ScanResultPageWdgt *m_page = nullptr;

    // Finds the scanned entry by name and previews it under its own id and file system kind. The
    // tests read the window straight afterwards without waiting, so the rows have to be there when
    // ShowFilePreview() returns.
    void Show(const QString &name)
    {
        const FoundEntry *e = PreviewVolumeFixture::File(name);
        QVERIFY2(e, qPrintable(name));
        m_page->Previewer().ShowFilePreview(e->id, kAttrFile, e->fsKind, name);
    }

    // The rows shown, by name: columns 1 to 7.
    QHash<QString, QStringList> Rows() const
    {
        // Keyed by the name in column 0, so two rows of one name collapse into one; a test that
        // cares about duplicates has to count the tree's items itself. A cell's index is its
        // column less one: 0 type, 1 size, 2 packed size, 3 date text, 4 plain size, 5 plain
        // packed size, 6 plain date.
        QHash<QString, QStringList> rows;
        QTreeWidget *tree = m_page->PreviewWindow()->m_pArchiveTree;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = tree->topLevelItem(i);
            QStringList cells;
            for (int column = 1; column <= 6; ++column)
                cells << item->text(column);
            // Column 7 holds a date value rather than a text, so it is read through its role and
            // written as ISO. An invalid date becomes an empty string.
            cells << item->data(7, Qt::DisplayRole).toDateTime().toString(Qt::ISODate);
            rows.insert(item->text(0), cells);
        }
        return rows;
    }

    QString Source(const QString &name) const { return m_volume.Source(name); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class, the plain table tests included.
        if (QStandardPaths::findExecutable(QStringLiteral("bsdtar")).isEmpty())
            QSKIP("bsdtar (libarchive-tools) missing");
        PREPARE_PREVIEW_VOLUME(m_volume, "make_preview_archives.sh", "archives.img");
        m_page = m_volume.page.get();
    }

    void cleanupTestCase()
    {
        // The borrowed pointer is dropped before the fixture that owns the page is wound up.
        m_page = nullptr;
        QVERIFY(m_volume.Finish());
    }

    // Runs after each data row, not just after each test function. Hiding the window makes the
    // next row's visibility checks prove that its own Show() opened it.
    void cleanup()
    {
        if (!m_page)
            return;
        m_page->PreviewWindow()->hide();
        QCOMPARE(int(gApp.PreviewExtractBusy), 0);
        QCOMPARE(int(gApp.RightPaneFillBusy), 0);
        // Compared as a list rather than by its length, so that a failure can name the file left
        // over.
        QCOMPARE(QDir(platform::PrivateTempFolder()).entryList({QStringLiteral("*Scanned*")}, QDir::Files),
                 QStringList());
    }

    void rowTexts_data()
    {
        QTest::addColumn<quint32>("attributes");
        QTest::addColumn<quint64>("unpacked");
        QTest::addColumn<quint64>("packed");
        QTest::addColumn<bool>("packedKnown");
        QTest::addColumn<QStringList>("cells"); // type, size, packed, size value, packed value
        // The expected size texts come from the same formatter the rows use, so these cases pin
        // which value is shown and when, not how a size is worded.
        const QString k10 = SizeOfDriveText(10240), k2 = SizeOfDriveText(2048);
        // The sizes of 5 are there to be ignored: a folder shows dashes, and its plain values are
        // "0" whatever the archive states.
        QTest::newRow("folder 0x10") << 0x10u << quint64(5) << quint64(5) << true
                                     << QStringList{"Folder", "--", "--", "0", "0"};
        QTest::newRow("file 0x20") << 0x20u << quint64(10240) << quint64(2048) << true
                                   << QStringList{"File", k10, k2, "10240", "2048"};
        // With attributes of exactly 0x20 a size of zero is shown as a size. With other file
        // attributes zero counts as not known and gives "--" and an empty plain value, as the last
        // two rows show.
        QTest::newRow("file 0x20, empty") << 0x20u << quint64(0) << quint64(0) << true
                                          << QStringList{"File", SizeOfDriveText(0), SizeOfDriveText(0), "0", "0"};
        QTest::newRow("RAR file: packed size unknown") << 0x20u << quint64(10240) << quint64(0) << false
                                                       << QStringList{"File", k10, "--", "10240", ""};
        // The folder bit 0x10 is set here too, but the Unix mode 0x41ed stands in the upper half.
        // The type is "Folder" only when the whole value equals 0x10, so a test of the bit alone
        // would break this row.
        QTest::newRow("Unix folder") << 0x41ed0010u << quint64(0) << quint64(0) << true
                                     << QStringList{"--", "--", "--", "", ""};
        QTest::newRow("Unix file") << 0x81a40000u << quint64(10240) << quint64(2048) << true
                                   << QStringList{"File", k10, k2, "10240", "2048"};
        // One size other than zero is enough for the type "File"; with both at zero the type would
        // be "--", as for the Unix folder above.
        QTest::newRow("Unix, only packed") << 0x81a40000u << quint64(0) << quint64(2) << true
                                           << QStringList{"File", "--", SizeOfDriveText(2), "", "2"};
        QTest::newRow("archive and read-only bits") << 0x21u << quint64(7) << quint64(0) << true
                                                    << QStringList{"File", SizeOfDriveText(7), "--", "7", ""};
    }
    void rowTexts()
    {
        QFETCH(quint32, attributes);
        QFETCH(quint64, unpacked);
        QFETCH(quint64, packed);
        QFETCH(bool, packedKnown);
        QFETCH(QStringList, cells);
        const ArchiveRowTexts row =
            ArchiveRowTextsOf({QStringLiteral("x"), attributes, unpacked, packed, packedKnown, QDateTime()}, false);
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // arguments of the QCOMPARE macro.
        QCOMPARE((QStringList{row.type, row.size, row.packed, row.sizeValue, row.packedValue}), cells);
        QVERIFY(row.date.isEmpty());
    }

    void dosTimes_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("stamp"); // ISO; empty: invalid
        // A DOS stamp has the date in its upper 16 bits and the time in its lower 16. The year
        // counts from 1980, so 41 is 2021, and seconds are stored in steps of two, so 15 is 30
        // seconds.
        const quint32 march = (41u << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | 15u;
        QTest::newRow("5 March 2021 14:07:30") << march << "2021-03-05T14:07:30";
        QTest::newRow("zero") << 0u << "";
        // Clears just the four month bits of the valid stamp, so the month alone makes it invalid.
        QTest::newRow("month 0") << (march & ~(0x0Fu << 21)) << "";
        QTest::newRow("30 February") << ((41u << 25) | (2u << 21) | (30u << 16)) << "";
        // Year field 0 with month 1 and day 1 is the earliest date the format can hold, whereas an
        // all-zero value has month 0 and day 0 and is no date.
        QTest::newRow("1 January 1980") << ((1u << 21) | (1u << 16)) << "1980-01-01T00:00:00";
    }
    void dosTimes()
    {
        QFETCH(quint32, value);
        QFETCH(QString, stamp);
        const QDateTime read = DosDateTime(value);
        // Validity is compared first, so a stamp wrongly accepted or refused fails here; the text
        // is compared only when there is a date.
        QCOMPARE(read.isValid(), !stamp.isEmpty());
        if (read.isValid())
            QCOMPARE(read.toString(Qt::ISODate), stamp);
    }

    void dateForms_data()
    {
        QTest::addColumn<bool>("yearFirst");
        QTest::addColumn<QString>("text");
        QTest::newRow("Japanese and Korean") << true << "2021.Mar.05 PM 02:07";
        QTest::newRow("other languages") << false << "Mar 05, 2021 02:07 PM";
    }
    void dateForms()
    {
        QFETCH(bool, yearFirst);
        QFETCH(QString, text);
        // The afternoon hour shows the 12-hour clock: 14:07 has to come out as 02:07 with PM in
        // both forms.
        QCOMPARE(ArchiveDateText(QDateTime(QDate(2021, 3, 5), QTime(14, 7)), yearFirst), text);
        QVERIFY(ArchiveDateText(QDateTime(), yearFirst).isEmpty());
    }

    // Every ZIP's rows: the names zipinfo lists, sizes, packed sizes and
    // dates as 7z reads them.
    void zipRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Info-ZIP") << "infozip.zip";
        QTest::newRow("7-Zip") << "sevenz.zip";
        QTest::newRow("Python zipfile") << "py.zip";
    }
    void zipRows()
    {
        QFETCH(QString, name);
        Show(name);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible() && w->m_pArchiveTree->isVisible());
        QVERIFY(!w->m_pPreviewLabel->isVisible());
        QCOMPARE(w->m_pArchiveTree->selectionMode(), QAbstractItemView::NoSelection);
        // Icon size and row height are compared through Scaled(), so the check holds at whatever
        // scale the interface runs.
        QCOMPARE(w->m_pArchiveTree->iconSize(), Scaled(QSize(16, 16)));
        for (int i = 0; i < w->m_pArchiveTree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = w->m_pArchiveTree->topLevelItem(i);
            // Columns 0 to 4 carry the name and the display texts; 5 to 7 hold the plain values
            // and are not checked for looks.
            for (int column = 0; column < 5; ++column) {
                QCOMPARE(item->font(column).family(), QStringLiteral("Roboto"));
                QCOMPARE(item->font(column).pointSize(), 9);
                QCOMPARE(item->sizeHint(column), Scaled(QSize(18, 18)));
            }
            QCOMPARE(item->toolTip(0), item->text(0));
        }
        const QHash<QString, QStringList> rows = Rows();
        // zipinfo -1 prints bare names, one to a line, with a folder's trailing '/', which is the
        // form the rows use. Both lists are sorted because a hash returns its keys in no fixed
        // order.
        QStringList names = RunProgram(QStringLiteral("zipinfo"), {"-1", Source(name)}).split(QLatin1Char('\n'),
                                                                                           Qt::SkipEmptyParts);
        QStringList shown = rows.keys();
        names.sort();
        shown.sort();
        QCOMPARE(shown, names);
        const auto oracle = SevenZipByPath(Source(name));
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            // The rows keep a folder's '/', the 7z map does not: "Docs/" is looked up as "Docs".
            QString path = it.key();
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            const auto &entry = oracle.value(path);
            // Without this, a name 7z does not list would give an empty entry, and the comparisons
            // below would run against empty strings.
            QVERIFY2(!entry.isEmpty(), qPrintable(path));
            const QStringList &cells = it.value();
            // The plain values where a size is shown ("0" for a folder).
            if (cells[0] == QLatin1String("Folder"))
                QCOMPARE(cells.mid(4, 2), QStringList({"0", "0"}));
            else if (!cells[4].isEmpty())
                QCOMPARE(cells[4], entry.value(QStringLiteral("Size")));
            if (cells[0] != QLatin1String("Folder") && !cells[5].isEmpty())
                QCOMPARE(cells[5], entry.value(QStringLiteral("Packed Size")));
            // "2021-03-05 14:07:30" is 19 characters, so left(19) cuts off whatever 7z prints
            // after the seconds, which the format string would not accept.
            const QDateTime modified =
                QDateTime::fromString(entry.value(QStringLiteral("Modified")).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            QCOMPARE(cells[6], modified.toString(Qt::ISODate));
            QCOMPARE(cells[3], ArchiveDateText(modified, false));
            // Folders of these writers carry Unix mode bits: never "Folder".
            if (entry.value(QStringLiteral("Folder")) == QLatin1String("+") && name != QLatin1String("py.zip"))
                QCOMPARE(cells.mid(0, 3), QStringList({"--", "--", "--"}));
        }
    }

    // The type rule on exact DOS attributes and Unix mode bits.
    void zipTypes_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("cells"); // type, size, packed
        QTest::newRow("0x10: Folder") << "Docs/" << QStringList{"Folder", "--", "--"};
        // An empty third cell means that the packed size is not pinned, as it depends on the
        // compressor; zipTypes() then only asks that some size is shown.
        QTest::newRow("0x20: File") << "Docs/report.txt" << QStringList{"File", SizeOfDriveText(2100), ""};
        QTest::newRow("Unix folder") << "unixdir/" << QStringList{"--", "--", "--"};
        QTest::newRow("Unix file") << "unixdir/unix.txt" << QStringList{"File", SizeOfDriveText(500), ""};
        // Both sizes are zero and the attributes are not exactly 0x20, so even a real file gets no
        // type.
        QTest::newRow("Unix empty file") << "unixdir/empty.txt" << QStringList{"--", "--", "--"};
    }
    void zipTypes()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, cells);
        Show(QStringLiteral("py.zip"));
        // value() gives an empty list for an entry that is not shown, and empty strings from it,
        // so a missing row fails the comparison instead of reading past the end.
        const QStringList row = Rows().value(entry);
        QCOMPARE(row.value(0), cells[0]);
        QCOMPARE(row.value(1), cells[1]);
        if (!cells[2].isEmpty())
            QCOMPARE(row.value(2), cells[2]);
        else
            QVERIFY(row.value(2) != QLatin1String("--"));
    }

    // RAR rows against bsdtar's names and 7z's sizes and dates; no packed
    // size, a zero time without a date.
    void rarRows()
    {
        Show(QStringLiteral("entries.rar"));
        QVERIFY(m_page->PreviewWindow()->m_pArchiveTree->isVisible());
        QTreeWidget *tree = m_page->PreviewWindow()->m_pArchiveTree;
        // Counted on the tree itself, because Rows() merges the two rows of one name.
        QCOMPARE(tree->topLevelItemCount(), 8); // both dup.txt rows
        const QHash<QString, QStringList> rows = Rows();
        QStringList names = RunProgram(QStringLiteral("bsdtar"), {"-tf", Source(QStringLiteral("entries.rar"))})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Brings bsdtar's list to the same form as the keys of Rows(), where a repeated name
        // stands once.
        names.removeDuplicates();
        QStringList shown = rows.keys();
        names.sort();
        shown.sort();
        QCOMPARE(shown, names);
        const auto oracle = SevenZipByPath(Source(QStringLiteral("entries.rar")));
        for (const QString &name : {"dir/File.TXT", "big.bin", "other.txt", "secret.txt"}) {
            const QStringList &cells = rows.value(name);
            QCOMPARE(cells[0], QStringLiteral("File"));
            QCOMPARE(cells[4], oracle.value(name).value(QStringLiteral("Size")));
            QCOMPARE(cells[2], QStringLiteral("--"));
            const QDateTime modified = QDateTime::fromString(
                oracle.value(name).value(QStringLiteral("Modified")).left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            QCOMPARE(cells[3], ArchiveDateText(modified, false));
        }
        // A RAR folder's name has no trailing '/' here, unlike the ZIP rows.
        QCOMPARE(rows.value(QStringLiteral("dir")).mid(0, 3), QStringList({"Folder", "--", "--"}));
        QCOMPARE(rows.value(QStringLiteral("zero.txt")).value(3), QString());
    }

    // Sorting by size and by date follows the plain values.
    void sortedByValues_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("valueColumn");
        // Column 2 shows a formatted text while column 5 holds the number. Sorted as text, "10240"
        // would come before "2048".
        QTest::newRow("size") << 2 << 5;
        QTest::newRow("packed size") << 3 << 6;
        QTest::newRow("date") << 4 << 7;
    }
    void sortedByValues()
    {
        QFETCH(int, column);
        QFETCH(int, valueColumn);
        Show(QStringLiteral("infozip.zip"));
        QTreeWidget *tree = m_page->PreviewWindow()->m_pArchiveTree;
        tree->sortByColumn(column, Qt::AscendingOrder);
        for (int i = 1; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *a = tree->topLevelItem(i - 1), *b = tree->topLevelItem(i);
            if (valueColumn == 7)
                QVERIFY(a->data(7, Qt::DisplayRole).toDateTime() <= b->data(7, Qt::DisplayRole).toDateTime());
            else
                QVERIFY(a->text(valueColumn).toULongLong() <= b->text(valueColumn).toULongLong());
        }
        // The tree is shared with the tests that follow, so the sort is set to the name column and
        // does not carry over to them.
        tree->sortByColumn(0, Qt::AscendingOrder);
    }

    // Nothing listed: "No Preview", the copy gone all the same.
    void noPreview_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ZIP without entries") << "empty.zip";
        QTest::newRow("RAR without entries") << "empty.rar";
        // The content is RAR, but the name decides the reader, so the ZIP reader gets it and finds
        // nothing to list.
        QTest::newRow("a RAR named .zip.rar goes to the ZIP reader") << "backup.zip.rar";
    }
    void noPreview()
    {
        QFETCH(QString, name);
        Show(name);
        QPreviewWindow *w = m_page->PreviewWindow();
        QVERIFY(w->isVisible());
        // The window still opens, with the label in place of the list. That the extracted copy is
        // gone is checked by cleanup().
        QCOMPARE(w->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        QVERIFY(!w->m_pArchiveTree->isVisible());
    }
};

QTEST_MAIN(TestArchivePreview)
#include "tst_archive_preview.moc"
