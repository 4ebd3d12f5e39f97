// The forensic case report of a save run over the FAT32 volume of
// make_report_volumes.sh, read back by poppler's tools: A4 pages
// (pdfinfo), embedded fonts (pdffonts), streams that decode (qpdf
// --check), and in `pdftotext -layout` every record's rows against the
// tools (sizes, md5sum and sha256sum of the saved files, offsets from
// istat, EXIF rows against exiftool -n), the
// categories in their order, the evidence texts ("NA", cut and wrapped
// values), the selection of the view, a stopped save, and damaged input
// (a cut JPEG, a broken EXIF directory, a 20000 x 20000 PNG, control
// characters in a name).
#include "SavingSupport.h"

#include "FakePlatform.h"
#include "FatListingOracle.h"
#include "FixtureRun.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "forensic/report/ForensicReport.h"
#include "platform/Platform.h"
#include "saving/SaveDestination.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>

using namespace savetest;

namespace {

// Gives back the bytes of RunBytes as UTF-8 text and reports no exit status. A tool that fails
// therefore shows up as text without the rows the caller looks for.
QString Tool(const QString &program, const QStringList &args)
{
    return QString::fromUtf8(RunBytes(program, args));
}

// The value `pdftotext -layout` shows right of `label` on the first line
// that starts with it after `from`; empty when there is none.
QString RowValue(const QString &text, const QString &label, int from = 0, int *at = nullptr)
{
    // At least two blanks must part the label from its value. That keeps the label "Evidence" from
    // matching the row "Evidence Name", where one blank follows. The lazy capture with the
    // trailing blank pattern trims the end of the value.
    const QRegularExpression re(QStringLiteral("^\\s*") + QRegularExpression::escape(label)
                                    + QStringLiteral("\\s{2,}(\\S.*?)\\s*$"),
                                QRegularExpression::MultilineOption);
    const auto m = re.match(text, from);
    if (at)
        *at = m.hasMatch() ? m.capturedStart() : -1;
    return m.hasMatch() ? m.captured(1) : QString();
}

// The text of record N: from "Record N" to the next record or the end.
QString RecordText(const QString &text, int n)
{
    // The word boundary after the number keeps "Record 1" from matching "Record 12".
    const int start = text.indexOf(QRegularExpression(QStringLiteral("Record %1\\b").arg(n)));
    if (start < 0)
        return QString();
    // The last record has no successor, so its text runs to the end of the document. The empty
    // text returned for a number that is not there ends the counting loop in wholeReport().
    const int end = text.indexOf(QRegularExpression(QStringLiteral("Record %1\\b").arg(n + 1)), start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// One finished report and what the poppler tools print about it. All fields stay empty when the
// save or the report failed, so callers test `text` before they look for rows.
struct Report
{
    QString path;
    QString text;
    QString info;
    QString fonts;
};

enum Case { NoEvidence, Stopped, FileTypeView, DamagedInput, ZipSave, FolderTaken };

} // namespace
// Needed for QFETCH of a Case. The macro specialises a Qt template, so it has to stand at global
// scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class TstForensicReport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_image;
    QString m_src;
    FoundTreeFeed m_feed;
    // m_scope holds the address of this object, so it is declared first and thereby destroyed
    // last.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scope;

    // Saves the marked files into `dest` through RunSave() and reads the report back. `during` is
    // called before the run begins, so connections made in it also see the first signals.
    Report Save(const QString &dest, const std::function<void(QSavingFilesThread &)> &during = {})
    {
        Report r;
        QSavingFilesThread t;
        if (during)
            during(t);
        const RunResult run = RunSave(t, dest);
        // A run that was stopped still counts as finished and goes on to be read. Only a run that
        // did not end, or one whose report failed, gives the empty Report.
        if (!run.finished || !t.ReportProblem().isEmpty()) {
            qWarning("%s", qPrintable(t.ReportProblem()));
            return r;
        }
        r.path = t.ReportPath();
        // The "-" sends the text to standard output, and -layout keeps the columns apart by
        // blanks, which RowValue() depends on.
        r.text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), r.path, QStringLiteral("-")});
        r.info = Tool(QStringLiteral("pdfinfo"), {r.path});
        r.fonts = Tool(QStringLiteral("pdffonts"), {r.path});
        // With SX_ARTEFACTS set, the pages are also drawn as PNG files at 50 dpi for a look by
        // eye. Nothing checks them, and each save uses the same file prefix.
        const QString pages = QString::fromLocal8Bit(qgetenv("SX_ARTEFACTS"));
        if (!pages.isEmpty()) {
            QDir().mkpath(pages);
            RunBytes(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                                  r.path, pages + QStringLiteral("/forensic-report")});
        }
        return r;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Times must not depend on the zone of the machine. tzset() makes the C library take up
        // the changed variable, and this has to happen before the first time is converted.
        qputenv("TZ", "UTC");
        tzset();
        // QSKIP inside initTestCase() skips every test function, so a machine without these tools
        // reports a skip and not a failure.
        for (const char *tool : {"pdftotext", "pdfinfo", "pdffonts", "qpdf", "istat", "fls", "md5sum", "sha256sum"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP("poppler-utils, qpdf, sleuthkit and coreutils are needed");
        QString error;
        const QString dir = m_dir.filePath(QStringLiteral("fx"));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_report_volumes.sh"), {dir}, 120000, &error), qPrintable(error));
        m_image = dir + QStringLiteral("/fat32.img");
        m_src = dir + QStringLiteral("/src");
        m_scope = std::make_unique<platform::ScopedSettings>(&m_settings);
        // The writer is installed through a static method and not on one object, so it is in place
        // for the threads the tests create later. cleanupTestCase() replaces it with an empty one.
        QSavingFilesThread::InstallReportWriter(&WriteForensicReport);
    }

    // Runs before each test function and before each data row, so that global state changed by one
    // case does not reach the next.
    void init()
    {
        // The table is global and outlives a test. Emptying it keeps the digests of an earlier
        // save out of this one.
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.SaveHashInLogOn = 0;
        // The order counts: wholeReport() expects the MD5 row above the SHA-256 row.
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        // The Stopped case leaves this flag set. Without the reset here the following save would
        // begin with a stop already requested.
        gApp.SavingStopRequested = 0;
        // Drops the evidence values wholeReport() has put in. The NoEvidence case needs an empty
        // list to get its "NA" rows. The two summaries are fixed texts which the report has to
        // show as they stand, not counts taken from the volume.
        gSavingRunTexts = SavingRunTexts();
        gSavingRunTexts.ScanSummaryText = QStringLiteral("17 files in 8 folders");
        gSavingRunTexts.MarkedSummaryText = QStringLiteral("17 files marked");
        m_settings.stores.clear();
        // Has to follow the clearing of the stores, which would throw the value away again. The
        // preview rows that wholeReport() looks for need this setting.
        platform::Settings().Open(UserStoreLocation(gApp.Product))->SetValue(QStringLiteral("PreviewInForensicReport"), true);
        QVERIFY(LoadFatImage(m_image, m_feed));
        // LoadFatImage() selects the drive, so the name can be given only after it. It comes back
        // as the "Evidence Name" row and as the first part of "File Location" in a zip save.
        gApp.SelectedDrive->SetDisplayName(QStringLiteral("evidence.img"));
    }

    // Puts the global state back: the report writer, the hash settings, the run texts, the model,
    // the drive list and the reader. The settings scope goes last.
    void cleanupTestCase()
    {
        QSavingFilesThread::InstallReportWriter({});
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 0;
        gApp.HashAlgorithmList.clear();
        gSavingRunTexts = SavingRunTexts();
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scope.reset();
    }

    // Every marked file has its record, in category order, with rows equal
    // to the tools' readings; the page set-up and fonts as poppler reads
    // them; the evidence values cut and wrapped.
    void wholeReport()
    {
        const QString notes = QString(200, QLatin1Char('n'));
        const QString caseNumber = QString(70, QLatin1Char('7'));
        // One value for each rule: too long and cut, empty and left out, short and unchanged, long
        // and wrapped. The empty one vanishes without an "NA" row because the list itself is not
        // empty; compare the NoEvidence case.
        gSavingRunTexts.EvidenceDetails = {{QStringLiteral("Case Number"), caseNumber},
                                           {QStringLiteral("Evidence Number"), QString()},
                                           {QStringLiteral("Examiner Name"), QStringLiteral("Ann Examiner")},
                                           {QStringLiteral("Notes"), notes}};
        MarkAll();
        QTemporaryDir dest;
        // Qt's JPEG reader names the cut photo; its preview is left out.
        QTest::ignoreMessage(QtWarningMsg, "JPEG datastream contains no image");
        // QTest also fails a function when a message announced with ignoreMessage() never comes,
        // so this save has to reach the cut photo.
        const Report r = Save(dest.path());
        QVERIFY2(!r.text.isEmpty(), "no report");
        QCOMPARE(r.path, dest.filePath(QStringLiteral("#Root/#Forensic Report/Forensic Report.pdf")));
        // A4 is 595.28 x 841.89 points. The pattern takes both the exact figures and rounded ones,
        // 841 or 842 for the height.
        QVERIFY2(r.info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(r.info));
        // The output of pdfinfo has the same shape of label, blanks and value, so RowValue()
        // serves here too. A missing row becomes 0 and fails the next check.
        const int pages = RowValue(r.info, QStringLiteral("Pages:")).toInt();
        QVERIFY2(pages >= 4, qPrintable(r.info));
        // Every font embedded (the "emb" column).
        const QStringList fontLines = r.fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // The two heading lines of pdffonts are cut off above. Without this check an empty font
        // table would pass, as the loop below would have nothing to test.
        QVERIFY(!fontLines.isEmpty());
        // The pattern is tied to the end of the line: emb, sub and uni, then the two numbers of
        // the object ID. Counting columns from the left would fail on a font name or type that
        // contains blanks.
        for (const QString &line : fontLines)
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\s(yes)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"))),
                     qPrintable(r.fonts));
        // Every stream decodes whole and the cross-reference table holds
        // (the page streams are compressed by the program's own deflate).
        const QString check = Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), r.path});
        QVERIFY2(check.contains(QStringLiteral("No syntax or stream encoding errors found")), qPrintable(check));

        // Evidence: the 70 characters cut to 61 and "...", an empty value
        // left out, the 200 characters of Notes on lines of 63, 63, 63, 11.
        QCOMPARE(RowValue(r.text, QStringLiteral("Case Number")), caseNumber.left(61) + QStringLiteral("..."));
        QVERIFY(!r.text.contains(QStringLiteral("Evidence Number")));
        QCOMPARE(RowValue(r.text, QStringLiteral("Examiner Name")), QStringLiteral("Ann Examiner"));
        const QString n63 = QString(63, QLatin1Char('n'));
        // RowValue() reads a single line, so the wrapped value needs its own pattern. Each piece
        // but the last ends in "-": 3 x 63 + 11 = 200 characters.
        QVERIFY2(r.text.contains(QRegularExpression(QStringLiteral("Notes\\s+") + n63 + QStringLiteral("-\\s*\\n\\s*") + n63
                                                    + QStringLiteral("-\\s*\\n\\s*") + n63 + QStringLiteral("-\\s*\\n\\s*")
                                                    + QString(11, QLatin1Char('n')) + QStringLiteral("\\s*\\n"))),
                 qPrintable(r.text.left(3000)));
        QCOMPARE(RowValue(r.text, QStringLiteral("Total Data")), QStringLiteral("17 files in 8 folders"));
        QCOMPARE(RowValue(r.text, QStringLiteral("Generated by")), QSysInfo::machineHostName());
        QCOMPARE(RowValue(r.text, QStringLiteral("Evidence")), QString()); // an image: no drive pairs

        // Categories in their order, each once.
        int last = -1;
        // A single comparison covers both faults. A heading that is missing gives -1, which is
        // never greater than `last`, and one out of order gives a position before it. The pattern
        // wants the word alone on its line, so the same word inside a row does not count.
        for (const char *category : {"Pictures", "Text", "Others"}) {
            const QRegularExpression heading(QStringLiteral("^\\s*%1\\s*$").arg(QLatin1String(category)),
                                             QRegularExpression::MultilineOption);
            const int at = r.text.indexOf(heading);
            QVERIFY2(at > last, category);
            last = at;
        }

        // Every file fls lists has one record whose rows the tools confirm.
        const QMap<QString, FlsItem> fls = FlsTree(m_image);
        QHash<QString, QString> records; // name -> record text
        // Relies on the records being numbered from 1 without a gap, as the first number not found
        // ends the loop.
        for (int n = 1;; ++n) {
            const QString record = RecordText(r.text, n);
            if (record.isEmpty())
                break;
            // Keyed by the bare file name, so the names on the volume must be unique across its
            // folders. Two files of one name would share an entry and upset the count compared
            // after the loop.
            records.insert(RowValue(record, QStringLiteral("File Name")), record);
        }
        // Differences are gathered and shown together at the end, so one run names every wrong row
        // and not just the first.
        QStringList wrong;
        int files = 0;
        for (auto it = fls.cbegin(); it != fls.cend(); ++it) {
            // Besides folders this passes over what fls lists but nobody saved as a file: its
            // names with "$", such as the FAT areas, and the volume label.
            if (it->folder || it.key().contains(QLatin1Char('$')) || it.key().contains(QLatin1String("Volume Label")))
                continue;
            ++files;
            const QString name = it.key().section(QLatin1Char('/'), -1);
            QString record = records.value(name);
            // The first character is dropped on both sides, so "_ONE.TXT" from fls and "?ONE.TXT"
            // from the report would meet as "ONE.TXT".
            if (record.isEmpty() && it->deleted) // a deleted FAT name has lost its first character
                for (auto r2 = records.cbegin(); r2 != records.cend(); ++r2)
                    if (r2.key().mid(1) == name.mid(1))
                        record = r2.value();
            if (record.isEmpty()) {
                wrong << name + QStringLiteral(": no record");
                continue;
            }
            // Ci() finds each part of the path regardless of case, because fls and the FAT reader
            // can differ in the case of short names.
            const QString saved = Ci(dest.path(), QStringLiteral("#Root/") + it.key());
            const QString istat = Tool(QStringLiteral("istat"), {m_image, it->inode});
            // Takes the first number after the "Sectors:" line of istat. A file without sectors
            // gives 0 here, and its offset is not compared below.
            const qint64 firstSector =
                istat.section(QStringLiteral("Sectors:\n"), 1).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                     Qt::SkipEmptyParts).value(0).toLongLong();
            // Works on `record` by reference, so the record must have been found before the first
            // call. A row that is missing reads as empty and is listed like a wrong value.
            const auto expect = [&](const QString &label, const QString &value) {
                if (RowValue(record, label) != value)
                    wrong << name + QLatin1Char(' ') + label + QStringLiteral(": ") + RowValue(record, label)
                            + QStringLiteral(" != ") + value;
            };
            // The expected text comes from the program's own SizeOfDrive(). What fls confirms is
            // therefore the number of bytes, not the way it is written.
            expect(QStringLiteral("File Size"), SizeOfDrive(it->size));
            expect(QStringLiteral("Evidence Name"), QStringLiteral("evidence.img"));
            expect(QStringLiteral("File Status"), it->deleted ? QStringLiteral("Deleted File") : QStringLiteral("Existing File"));
            // The row counts bytes from the start of the image, with sectors of 512 bytes: first
            // sector 2048 gives 1048576. An empty file owns no cluster, so there is no place to
            // compare.
            if (it->size > 0)
                expect(QStringLiteral("File Offset"), QString::number(firstSector * 512));
            // Left to live files: `saved` is built from the name fls shows, and for a deleted file
            // that name has lost its first character.
            if (!it->deleted) {
                // md5sum prints the digest and then the path, so the first 32 characters are cut
                // out, and 64 for SHA-256. The report writes digests in capitals, the tools in
                // small letters.
                expect(QStringLiteral("MD5 Hash"), QString::fromLatin1(RunBytes(QStringLiteral("md5sum"), {saved}).left(32).toUpper()));
                expect(QStringLiteral("SHA256 Hash"),
                       QString::fromLatin1(RunBytes(QStringLiteral("sha256sum"), {saved}).left(64).toUpper()));
                if (!record.contains(QStringLiteral("File Location")) || !saved.endsWith(it.key(), Qt::CaseInsensitive))
                    wrong << name + QStringLiteral(": location");
                // The MD5 row stands before the SHA-256 row: the list's order.
                if (record.indexOf(QStringLiteral("MD5 Hash")) > record.indexOf(QStringLiteral("SHA256 Hash")))
                    wrong << name + QStringLiteral(": hash order");
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // The loop proved that each listed file has a record. Equal counts add the reverse, that
        // no record stands for something fls does not list.
        QCOMPARE(records.size(), files);
        QCOMPARE(RowValue(records.value(QStringLiteral("README")), QStringLiteral("Extension")), QStringLiteral("No Extension"));
        // Only the part after the last dot counts as the extension, so "tar" is not in it.
        QCOMPARE(RowValue(records.value(QStringLiteral("archive.tar.gz")), QStringLiteral("Extension")), QStringLiteral("gz"));
        QCOMPARE(RowValue(records.value(QStringLiteral("photo.jpg")), QStringLiteral("Modification Date/Time")),
                 QStringLiteral("Nov 30, 2022 08:15 AM"));

        // EXIF rows as exiftool -n reads them.
        QFile json(QFileInfo(m_image).dir().filePath(QStringLiteral("photo.json")));
        QVERIFY(json.open(QIODevice::ReadOnly));
        // exiftool writes a JSON array with one object for each file, hence first().
        const QJsonObject tags = QJsonDocument::fromJson(json.readAll()).array().first().toObject();
        const QString photo = records.value(QStringLiteral("photo.jpg"));
        QCOMPARE(RowValue(photo, QStringLiteral("Camera Manufacturer")), tags.value(QStringLiteral("Make")).toString());
        QCOMPARE(RowValue(photo, QStringLiteral("Camera Model")), tags.value(QStringLiteral("Model")).toString());
        QCOMPARE(RowValue(photo, QStringLiteral("Original File Date/Time")), tags.value(QStringLiteral("DateTimeOriginal")).toString());
        QCOMPARE(RowValue(photo, QStringLiteral("File Change Date/Time")), tags.value(QStringLiteral("ModifyDate")).toString());
        QCOMPARE(RowValue(photo, QStringLiteral("Digitization Date/Time")), tags.value(QStringLiteral("CreateDate")).toString());
        // Degrees, minutes and seconds add up to the decimal value: 51 + 30/60 + 2.52/3600 =
        // 51.5007.
        QCOMPARE(RowValue(photo, QStringLiteral("GPS Latitude")), QStringLiteral("51.5007 deg (51 deg, 30 min, 2.52 sec, N)"));
        // 0 + 7/60 + 39/3600 = 0.1275. West puts the minus sign on the decimal value only; the
        // parts in brackets stay positive and carry the letter W.
        QCOMPARE(RowValue(photo, QStringLiteral("GPS Longitude")), QStringLiteral("-0.1275 deg (0 deg, 7 min, 39 sec, W)"));
        // Both sides are compared in the form with six significant digits, so 35.0 would be
        // expected as "35".
        QCOMPARE(RowValue(photo, QStringLiteral("GPS Altitude in meters (sea level)")),
                 QString::number(tags.value(QStringLiteral("GPSAltitude")).toDouble(), 'g', 6));
        QCOMPARE(RowValue(photo, QStringLiteral("GPS Altitude Ref")), QStringLiteral("Above sea level"));
        QCOMPARE(RowValue(photo, QStringLiteral("GPS degree of precision (DOP)")),
                 QString::number(tags.value(QStringLiteral("GPSDOP")).toDouble(), 'g', 6));
        QCOMPARE(RowValue(photo, QStringLiteral("Lens Manufacturer")), tags.value(QStringLiteral("LensMake")).toString());
        QCOMPARE(RowValue(photo, QStringLiteral("Lens Model")), tags.value(QStringLiteral("LensModel")).toString());
        // Pictures get a preview row, other files none; a TIFF no EXIF rows.
        QVERIFY(photo.contains(QStringLiteral("File Preview")));
        QVERIFY(!records.value(QStringLiteral("README")).contains(QStringLiteral("File Preview")));
        QVERIFY(!records.value(QStringLiteral("scan.tif")).contains(QStringLiteral("Camera")));
        // The previews as pdfimages finds them: small pictures at their own
        // size, large ones fitted into 2000 x 2000 undistorted.
        const QString images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), r.path});
        // Each pair is width and height as pdfimages lists them after the type "image". The 20000
        // x 20000 PNG is shrunk by ten to 2000 x 2000. The blank required after the height keeps
        // 500 from matching the start of a longer number.
        for (const char *size : {"2000 1500", "300 500", "300 501", "64 48", "2000 2000"})
            QVERIFY2(images.contains(QRegularExpression(QStringLiteral("image\\s+") + QString::fromLatin1(size).replace(' ', QLatin1String("\\s+"))
                                                        + QStringLiteral("\\s"))),
                     qPrintable(QLatin1String(size) + QLatin1Char('\n') + images));
    }

    // The evidence-source pairs a report reads from the drive list: a disk
    // without identity, a virtual RAID 5 disk, a volume of a fixed disk
    // (its disk's pairs after it) without a mount point, a virtual machine.
    void sourceOverview()
    {
        Drive *disk = NewDrive(DriveKindFixedDisk);
        disk->Id = 128;
        disk->Disk()->SetSizeText(QStringLiteral("465.76 GB"));
        // The sector count and the size text are set independently but agree: 976773168 x 512
        // bytes is 465.76 GB in units of 1024. Neither is worked out from the other here.
        disk->Disk()->SectorCount = 976773168;
        Drive *volume = NewDrive(DriveKindVolume);
        volume->Next = nullptr;
        disk->Next = volume;
        VolumeRecord *v = volume->Volume();
        v->SetShortName(QStringLiteral("/media/data"));
        v->SetLabel(QStringLiteral("Data"));
        v->SetTypeText(QStringLiteral("FIXED"));
        v->SetFsName(QStringLiteral("NTFS"));
        v->SetSizeText(QStringLiteral("100.00 GB"));
        v->SectorCount = 209715200;
        // Equals the Id of the disk above. This link lets the pairs of the volume go on with those
        // of its disk, which is searched for in the list passed as second argument.
        v->ParentDiskId = 128;
        using Pairs = QList<QPair<QString, QString>>;
        QCOMPARE(SourceOverviewPairs(disk, disk),
                 (Pairs{{"Evidence", "Physical Disk"}, {"Type", "Fixed"}, {"Model Number", "Untitled Disk"},
                        {"Serial Number", "000000000000"}, {"Capacity", "465.76 GB"}, {"Partition", "/media/data "},
                        {"Total Sectors", "976773168"}}));
        const Pairs ofVolume = SourceOverviewPairs(volume, disk);
        QCOMPARE(ofVolume.mid(0, 6), (Pairs{{"Evidence", "Local Disk"}, {"Drive Letter", "/media/data"}, {"Type", "Fixed"},
                                            {"Partition Label", "Data"}, {"File System", "NTFS"}, {"Capacity", "100.00 GB"}}));
        // Not mounted here: no free space to ask, never "0".
        QCOMPARE(ofVolume.value(6), (QPair<QString, QString>{"Free Space", "Not available"}));
        QCOMPARE(ofVolume.mid(7), (Pairs{{"Total Sectors", "209715200"}, {"Partition Of", "Physical Disk"},
                                         {"Disk Model Number", "Untitled Disk"}, {"Serial Number", "000000000000"},
                                         {"Capacity", "465.76 GB"}}));
        Drive *raid = NewDrive(DriveKindVirtualRaidDisk);
        raid->Volume()->SetSizeText(QStringLiteral("2.00 TB"));
        // Both values are global. They are set just for the one call and put back before the
        // comparisons, because a failing QCOMPARE leaves the function at once and would hand them
        // on to later tests.
        gApp.RaidLevel = 5;
        gApp.VmImageType = 4;
        const Pairs ofRaid = SourceOverviewPairs(raid, raid);
        gApp.RaidLevel = 0;
        gApp.VmImageType = 0;
        QCOMPARE(ofRaid.mid(0, 5), (Pairs{{"Evidence", "RAID Physical Disk"}, {"RAID Type", "RAID 5"},
                                          {"Model Number", "Untitled Disk"}, {"Serial Number", "000000000000"},
                                          {"Capacity", "2.00 TB"}}));
        // The virtual machine pairs close the list, so they are taken from its end. The rows
        // between these and the first five are left open.
        QCOMPARE(ofRaid.mid(ofRaid.size() - 2),
                 (Pairs{{"Evidence Source", "Virtual Machine"}, {"VM Type", "Hyper-V (VHDX)"}}));
        // The volume hangs on the disk through Next and goes with the list. The RAID drive was
        // never linked in and has to be freed by itself.
        FreeDriveList(disk);
        FreeDrive(raid);
    }

    // Notes longer than 64 characters: pieces of 63 with "-" for a value
    // without blanks or a word too long for a line, words filled below 64.
    void notesWrapping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("lines");
        const QString n = QString(63, QLatin1Char('n'));
        QTest::newRow("200 characters, no blank") << QString(200, QLatin1Char('n'))
                                                 << QStringList{n + "-", n + "-", n + "-", QString(11, QLatin1Char('n'))};
        const QString word = QString(70, QLatin1Char('w'));
        // The long word starts on a line of its own and is split 63 + 7. Its last piece is not
        // filled up with the words that follow: "last one" begins a new line.
        QTest::newRow("a word of 70 between short ones")
            << QStringLiteral("first words ") + word + QStringLiteral(" last one")
            << QStringList{"first words", QString(63, QLatin1Char('w')) + "-", QString(7, QLatin1Char('w')), "last one"};
        QString filled;
        // Gives word00 to word14, six characters each. Nine of them with eight blanks make 62
        // characters; a tenth would make 69, so the first line ends after word08.
        for (int i = 0; i < 15; ++i)
            filled += QStringLiteral("word%1 ").arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("words: lines stay below 64")
            << filled.trimmed()
            << QStringList{"word00 word01 word02 word03 word04 word05 word06 word07 word08",
                           "word09 word10 word11 word12 word13 word14"};
    }

    void notesWrapping()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, lines);
        QCOMPARE(WrapNotes(value), lines);
        // The cut value is 61 + 3 = 64 characters long, which is also the longest value that stays
        // whole, as the next line checks at the very limit.
        QCOMPARE(CutEvidenceValue(QString(70, QLatin1Char('c'))), QString(61, QLatin1Char('c')) + QStringLiteral("..."));
        QCOMPARE(CutEvidenceValue(QString(64, QLatin1Char('c'))), QString(64, QLatin1Char('c')));
    }

    void cases_data()
    {
        QTest::addColumn<Case>("which");
        QTest::newRow("no evidence: NA rows, not kept") << NoEvidence;
        QTest::newRow("stopped save: headings only") << Stopped;
        QTest::newRow("File Type view: only its marks") << FileTypeView;
        QTest::newRow("damaged input: cut JPEG, broken EXIF, huge PNG, control characters") << DamagedInput;
        QTest::newRow("zip save: beside the archive, no previews") << ZipSave;
        QTest::newRow("report folder name taken by a file: named, files saved") << FolderTaken;
    }

    void cases()
    {
        QFETCH(Case, which);
        QTemporaryDir dest;
        Report r;
        switch (which) {
        case NoEvidence:
            MarkAll();
            QTest::ignoreMessage(QtWarningMsg, "JPEG datastream contains no image");
            // No evidence pairs were set, so the fixed labels appear with "NA" in place of a
            // value.
            r = Save(dest.path());
            for (const char *label : {"Case Number", "Evidence Number", "Examiner Name", "Unique Description", "Notes"})
                QCOMPARE(RowValue(r.text, QLatin1String(label)), QStringLiteral("NA"));
            // The "NA" rows belong to the report alone. Had the run stored them in the global
            // texts, the next report would take them for values entered by the user.
            QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty());
            QVERIFY(r.text.contains(QStringLiteral("Record 1")));
            // A second save into the same place keeps the first report.
            {
                // Read before the second save, so the comparison below shows whether that save
                // touched the first report.
                const QByteArray first = ReadBytes(r.path);
                MarkAll(); // every file exists and is skipped: no copies to preview
                // No Receiver is connected, so the question about existing files stays unanswered
                // and the run falls back on its default. The new report takes a free name with
                // "(2)".
                const Report again = Save(dest.path());
                QCOMPARE(again.path, dest.filePath(QStringLiteral("#Root/#Forensic Report/Forensic Report (2).pdf")));
                QCOMPARE(ReadBytes(r.path), first);
                QCOMPARE(RowValue(again.text, QStringLiteral("Notes")), QStringLiteral("NA"));
            }
            break;
        case Stopped: {
            MarkAll();
            r = Save(dest.path(), [](QSavingFilesThread &t) {
                // The direct connection runs the lambda in the saving thread while the signal is
                // being emitted, so the flag is set before the run goes on from photo.jpg. A
                // queued call would wait for the GUI thread's event loop and might come after
                // later files.
                QObject::connect(&t, &QSavingFilesThread::SetProgressMsg3, &t, [](const QString &text) {
                    if (text.contains(QLatin1String("photo.jpg")))
                        gApp.SavingStopRequested = 1;
                }, Qt::DirectConnection);
            });
            QVERIFY2(!r.text.isEmpty(), "no report after a stop");
            QVERIFY(r.text.contains(QStringLiteral("Evidence Overview")));
            QVERIFY(r.text.contains(QStringLiteral("Report Information")));
            // After a stop the report has its headings but no records and no evidence rows, not
            // even the "NA" ones.
            QVERIFY(!r.text.contains(QStringLiteral("Record 1")));
            QVERIFY(!r.text.contains(QStringLiteral("Case Number")));
            break;
        }
        case FileTypeView: {
            // Every file checked in the folder tree, only the photo in the File Type view.
            MarkAll();
            FoundEntry *typeRoot = nullptr;
            for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
                // The two views keep separate marks. MarkAll() has set treeMark everywhere, so a
                // run that read the wrong mark would bring in many more records than the photo.
                e->typeMark = IsFolderEntry(*e) ? kMarkPartly : kMarkUnchecked;
                if (IsFolderEntry(*e) && e->id == TypeViewRootId(RootKindFat))
                    typeRoot = e;
            }
            QVERIFY(typeRoot);
            FoundEntry *photo = FindFile(QStringLiteral("photo.jpg"));
            QVERIFY(photo);
            photo->typeMark = kMarkChecked;
            // RunSave() cannot serve here, as it sets view 1 and starts from the head of the list.
            // This run needs view 2 and the root of the File Type tree as its start.
            gApp.ResultViewMode = 2;
            QSavingFilesThread t;
            QSignalSpy finish(&t, &QSavingFilesThread::ProcessFinish);
            t.SetSavingParams(dest.path(), 0, 0, 0, ScopeIncludeDeleted, nullptr, typeRoot, 1);
            QVERIFY(QTest::qWaitFor([&t] { return t.isFinished(); }, 60000) && t.wait(10000));
            gApp.ResultViewMode = 1;
            r.text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), t.ReportPath(), QStringLiteral("-")});
            // RowValue() returns the first match, so this is the name in the first record. With no
            // "Record 2" it is also the only one.
            QCOMPARE(RowValue(r.text, QStringLiteral("File Name")), QStringLiteral("photo.jpg"));
            QVERIFY(r.text.contains(QStringLiteral("Record 1")));
            QVERIFY(!r.text.contains(QStringLiteral("Record 2")));
            break;
        }
        case FolderTaken: {
            // The folder has to exist first, since opening a QFile for writing does not create
            // missing folders.
            QVERIFY(QDir().mkpath(dest.filePath(QStringLiteral("#Root"))));
            QFile taken(dest.filePath(QStringLiteral("#Root/#Forensic Report")));
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("a file of the user's");
            taken.close();
            MarkAll();
            QSavingFilesThread t;
            // Calls RunSave() directly because Save() returns an empty Report on a report problem,
            // and the problem is what this case looks at.
            const RunResult run = RunSave(t, dest.path());
            QVERIFY(run.finished);
            // A report that cannot be written is told through ReportProblem() and is not counted
            // among the files that failed.
            QVERIFY(run.failures.isEmpty());
            QVERIFY(t.ReportPath().isEmpty());
            QVERIFY2(t.ReportProblem().contains(QStringLiteral("#Forensic Report")), qPrintable(t.ReportProblem()));
            QVERIFY(taken.open(QIODevice::ReadOnly));
            QCOMPARE(taken.readAll(), QByteArray("a file of the user's"));
            QVERIFY(QFileInfo::exists(dest.filePath(QStringLiteral("#Root/Photos/photo.jpg"))));
            break;
        }
        case ZipSave: {
            MarkAll();
            QSavingFilesThread t;
            QVERIFY(RunSave(t, dest.path(), 1, 1).finished);
            // In a zip save the report folder lies directly in the destination, without the
            // "#Root" level of a plain save.
            QCOMPARE(t.ReportPath(), dest.filePath(QStringLiteral("#Forensic Report/Forensic Report.pdf")));
            r.text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), t.ReportPath(), QStringLiteral("-")});
            QVERIFY(r.text.contains(QStringLiteral("Record 1")));
            QVERIFY(!r.text.contains(QStringLiteral("File Preview")));
            QVERIFY(!r.text.contains(QStringLiteral("Camera Manufacturer")));
            // The location starts with the display name init() gave to the drive.
            QCOMPARE(RowValue(RecordText(r.text, 1), QStringLiteral("File Location")).section(QLatin1Char('/'), 0, 0),
                     QStringLiteral("evidence.img"));
            break;
        }
        case DamagedInput: {
            FoundEntry *readme = FindFile(QStringLiteral("README"));
            QVERIFY(readme);
            {
                QMutexLocker lock(&gApp.FoundModelMutex);
                // The entry was looked up by its old name before this. The array holds seven
                // characters and the closing zero, and the test does not free it after handing it
                // over. The lock is held because the result model is shared.
                ReplaceEntryName(readme, new char16_t[8]{u'R', u'\x01', u'\x1b', u'\t', u'M', u'E', u'\n', 0});
            }
            MarkAll();
            QTest::ignoreMessage(QtWarningMsg, "JPEG datastream contains no image");
            r = Save(dest.path());
            QVERIFY2(!r.text.isEmpty(), "no report");
            for (const char *name : {"cut.jpg", "badexif.jpg", "huge.png"}) {
                // Finds the number of the record that holds the file: of the text before the name,
                // the part after the last "Record ", up to the end of that line. From "Record 7",
                // a line break and "File Name   cut.jpg" it gets 7.
                const QString record = RecordText(r.text, r.text.section(QLatin1String(name), 0, 0)
                                                              .section(QStringLiteral("Record "), -1)
                                                              .section(QLatin1Char('\n'), 0, 0)
                                                              .trimmed()
                                                              .toInt());
                QVERIFY2(record.contains(QStringLiteral("File Status")), name);
                // The record is there with its ordinary rows, but an input that cannot be read
                // must not produce any camera rows.
                QVERIFY2(!record.contains(QStringLiteral("Camera")), name);
            }
            break;
        }
        }
    }
};

QTEST_MAIN(TstForensicReport)
#include "tst_forensic_report.moc"
