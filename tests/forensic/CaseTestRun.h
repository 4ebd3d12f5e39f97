// What the forensic case tests share: evidence drives as the case pages
// hand them over, a log of the signals a case sends, one case run on the
// job's thread, the tools' digests, and the PDF case report as poppler
// reads it.
#pragma once

#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "forensic/engine/ThreadForensicCreateCase.h"

#include "FakePlatform.h"
#include "FaultyDisk.h"
#include "ProgramOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QtTest>

namespace {

DriveHolder MakeDisk(quint8 kind, quint8 number, quint32 units, qint64 sectors)
{
    DriveHolder d(NewDrive(kind));
    d->Id = 128 + (number & 0x7f);
    DiskRecord *disk = d->Disk();
    disk->DriveNumber = number;
    disk->SectorUnits = units;
    disk->SectorCount = sectors;
    disk->Identity = NewDiskIdentity();
    disk->Identity->SetModel(QStringLiteral("Case Test Disk"));
    disk->Identity->SetSerial(QStringLiteral("SN-262"));
    d->SetSizeText(QStringLiteral("500.00 KB"));
    d->SetDisplayName(QStringLiteral("Case Test Disk (SN-262)"));
    return d;
}

DriveHolder MakeVolume(quint8 kind, quint8 number, qint64 sectors, const QString &root)
{
    DriveHolder d(NewDrive(kind));
    d->Id = 300;
    VolumeRecord *v = d->Volume();
    v->DriveNumber = number;
    v->SectorUnits = 1;
    v->SectorCount = sectors;
    v->ParentDiskId = 128;
    v->SetShortName(root);
    v->SetLabel(QStringLiteral("CASEFAT"));
    v->SetFsName(QStringLiteral("FAT16"));
    v->SetTypeText(QStringLiteral("Fixed"));
    v->SetSizeText(QStringLiteral("8.00 MB"));
    d->SetDisplayName(QStringLiteral("CASEFAT (") + root + QLatin1Char(')'));
    return d;
}

// What the progress page would see of one case, in order.
struct CaseLog
{
    QStringList events; // signal names, "bad" for each bad sector
    QList<unsigned long> progress;
    QStringList sectorTexts;
    QList<QPair<QString, QString>> shown;
    QList<long long> label;
    bool finished = false;
    bool stopFlag = false;

    explicit CaseLog(ThreadForensicCreateCase &t)
    {
        QObject::connect(&t, &ThreadForensicCreateCase::CreateCaseProgressReset, &t, [this] { events << "reset"; });
        QObject::connect(&t, &ThreadForensicCreateCase::MaximumCreateCaseProgress, &t,
                         [this](unsigned long m) { events << QStringLiteral("max:%1").arg(m); });
        QObject::connect(&t, &ThreadForensicCreateCase::CreateCaseProgressValue, &t, [this](unsigned long v) { progress << v; });
        QObject::connect(&t, &ThreadForensicCreateCase::CreateCaseSectorRead, &t, [this](const QString &s) { sectorTexts << s; });
        QObject::connect(&t, &ThreadForensicCreateCase::CreateCaseDisplayLable, &t,
                         [this](const QString &, long long first, long long last) {
                             label = {first, last};
                             events << "label";
                         });
        QObject::connect(&t, &ThreadForensicCreateCase::BadSectorValue, &t, [this] { events << "bad"; });
        QObject::connect(&t, &ThreadForensicCreateCase::CreateBadImageProgressValue, &t, [this] { events << "badprogress"; });
        QObject::connect(&t, &ThreadForensicCreateCase::OnTextWriteInBrowser, &t,
                         [this](const QString &l, const QString &v) { shown.append({l, v}); });
        QObject::connect(&t, &ThreadForensicCreateCase::FinishImageCreate, &t, [this](bool stop) {
            finished = true;
            stopFlag = stop;
            events << "finish";
        });
    }
    int Count(const char *name) const { return events.count(QLatin1String(name)); }
};

// Runs one case on the job's thread and delivers its queued signals.
void RunCase(ThreadForensicCreateCase &thread, CaseLog &log)
{
    thread.start();
    QVERIFY(thread.wait(1200000));
    for (int i = 0; i < 100 && !log.finished; ++i)
        QCoreApplication::sendPostedEvents();
    QVERIFY(log.finished);
}

QString Bash(const QString &script, const QStringList &args, int *code = nullptr)
{
    return RunProgram(QStringLiteral("bash"), QStringList{QStringLiteral("-o"), QStringLiteral("pipefail"),
                                                          QStringLiteral("-c"), script, QStringLiteral("case")}
                                                  + args,
                      code);
}

// The hex digest the tools give for a file, upper case.
QByteArray ToolDigest(quint8 code, const QString &path)
{
    QString out;
    if (code == HashMd5)
        out = RunProgram(QStringLiteral("md5sum"), {path}).section(QLatin1Char(' '), 0, 0);
    else if (code == HashSha1)
        out = RunProgram(QStringLiteral("sha1sum"), {path}).section(QLatin1Char(' '), 0, 0);
    else {
        static const QMap<int, QString> names = {{HashSha224, "-sha224"},    {HashSha256, "-sha256"},
                                                 {HashSha384, "-sha384"},    {HashSha512, "-sha512"},
                                                 {HashSha3_224, "-sha3-224"}, {HashSha3_384, "-sha3-384"},
                                                 {HashSha3_256, "-sha3-256"}, {HashSha3_512, "-sha3-512"}};
        out = RunProgram(QStringLiteral("openssl"), {QStringLiteral("dgst"), names.value(code), path})
                  .section(QStringLiteral("= "), 1)
                  .trimmed();
    }
    return out.trimmed().toUpper().toLatin1();
}

// ddrescue's copy of `src` into `ref` in test mode on the map (bad
// sectors stay zeros), its own map in `refMap`; true when it succeeded.
bool RescueCopy(const QString &src, const QString &map, qint64 sectors, const QString &ref, const QString &refMap)
{
    QFile::remove(ref);
    QFile::remove(refMap);
    RunProgram(QStringLiteral("truncate"), {QStringLiteral("-s"), QString::number(sectors * 512), ref});
    int rc = 0;
    RunProgram(QStringLiteral("ddrescue"),
               {QStringLiteral("-q"), QStringLiteral("-H"), map, QStringLiteral("-b"), QStringLiteral("512"), src, ref, refMap},
               &rc);
    return rc == 0;
}

// The lines of a case text report (UTF-8), through iconv (which refuses
// anything else).
QStringList ReportTextLines(const QString &path, QByteArray *raw = nullptr)
{
    if (raw) {
        QFile f(path);
        *raw = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int code = 0;
    const QString text = RunProgram(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                              QStringLiteral("-t"), QStringLiteral("UTF-8"), path},
                                    &code);
    if (code != 0)
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The value of the first report line with the label.
QString ReportValue(const QStringList &lines, const QString &label)
{
    for (const QString &line : lines) {
        if (line.startsWith(label + QStringLiteral(": ")))
            return line.mid(label.size() + 2);
    }
    return {};
}

// The disk and volume nodes a case reads its evidence from, and the loop
// device behind one, detached at the end.
struct EvidenceNodes
{
    fakes::FakeDiskEnumerator disks;
    fakes::FakeVolumeEnumerator volumes;
    platform::ScopedDisks useDisks{&disks};
    platform::ScopedVolumes useVolumes{&volumes};
    QString loop;
    ~EvidenceNodes()
    {
        if (!loop.isEmpty())
            RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
    }
};

// A read-only loop device of `file` with the extra losetup arguments;
// empty when none can be attached (root is needed).
QString AttachReadOnlyLoop(const QString &file, const QStringList &extra)
{
    int rc = 0;
    const QString loop = RunProgram(QStringLiteral("losetup"), QStringList{QStringLiteral("--show"), QStringLiteral("-f"),
                                                                          QStringLiteral("-r")}
                                                                   + extra + QStringList{file},
                                    &rc)
                             .trimmed();
    return rc == 0 ? loop : QString();
}

// A 2 MiB tmpfs mounted on `folder` (made when missing): a destination
// that fills up. False when it cannot be mounted (root is needed).
bool MountSmallDestination(const QString &folder)
{
    QDir().mkpath(folder);
    int rc = 0;
    RunProgram(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                         QStringLiteral("size=2m"), QStringLiteral("tmpfs"), folder},
               &rc);
    return rc == 0;
}

// A source of random bytes with the bad blocks written into a ddrescue
// map beside it.
void MakeFaultySource(const QString &dir, qint64 sectors, const QList<QPair<qint64, qint64>> &bad, QString *src, QString *map)
{
    *src = dir + QStringLiteral("/faulty_src.bin");
    *map = dir + QStringLiteral("/bad.map");
    QFile f(*src);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray bytes(int(sectors * 512), '\0');
    QRandomGenerator gen(262);
    gen.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    QFile m(*map);
    QVERIFY(m.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    m.write("# case test map\n0x00000000 +\n");
    qint64 at = 0;
    for (const auto &b : bad) {
        m.write(QStringLiteral("0x%1 0x%2 +\n").arg(at * 512, 0, 16).arg((b.first - at) * 512, 0, 16).toLatin1());
        m.write(QStringLiteral("0x%1 0x%2 -\n").arg(b.first * 512, 0, 16).arg(b.second * 512, 0, 16).toLatin1());
        at = b.first + b.second;
    }
    m.write(QStringLiteral("0x%1 0x%2 +\n").arg(at * 512, 0, 16).arg((sectors - at) * 512, 0, 16).toLatin1());
}

// The texts a page of the PDF case report should show, in order: 44 rows
// a page (a row per report line, a line per wrapped notes line, the
// fragment table's head two rows below its heading), separators blank.
// The notes as `notesLines` when given, else as kept.
QList<QStringList> ExpectedPdfPages(const QList<QPair<QString, QString>> &lines, const QStringList &notesLines)
{
    QList<QStringList> pages{{QStringLiteral("Forensic Case Creation Report")}};
    const auto show = [&pages](const QString &text) {
        if (!text.trimmed().isEmpty())
            pages.last() << text.trimmed();
    };
    int row = 0;
    const auto advance = [&] {
        if (++row >= 44) {
            row = 0;
            pages.append(QStringList());
        }
    };
    bool fragments = false;
    int number = 1;
    for (const auto &pair : lines) {
        if (!pair.second.isEmpty()) {
            show(pair.first);
            if (pair.first == QLatin1String("Notes") && !notesLines.isEmpty()) {
                for (int i = 0; i < notesLines.size(); ++i) {
                    if (i > 0)
                        advance();
                    show(notesLines.at(i));
                }
            } else {
                show(pair.second);
            }
        } else if (!pair.first.contains(QLatin1String("----"))) {
            if (fragments)
                pages.last() << QString::number(number++) + QLatin1Char('.') << pair.first
                             << GlobalApp::FormatSize(quint64(QFileInfo(pair.first).size()));
            else
                show(pair.first);
            if (pair.first == QLatin1String("Fragments List")) {
                fragments = true;
                row += 2;
                pages.last() << QStringLiteral("Fragment No") << QStringLiteral("Fragment Name") << QStringLiteral("Size");
            }
        }
        advance();
    }
    if (pages.last().isEmpty())
        pages.removeLast();
    return pages;
}

// The first position of each text in `page` after the one before; -1 at
// the first one missing.
int MissingInOrder(const QString &page, const QStringList &texts)
{
    int at = 0;
    for (int i = 0; i < texts.size(); ++i) {
        const int found = page.indexOf(texts.at(i), at);
        if (found < 0)
            return i;
        at = found + texts.at(i).size();
    }
    return -1;
}


// pdfinfo, pdffonts and pdftotext are there.
bool PopplerFound()
{
    for (const char *tool : {"pdfinfo", "pdffonts", "pdftotext"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// The PDF case report of the writer's last case, page by page: A4, every
// font embedded (Roboto among them), the title, every row in order on the
// page it belongs to, a later page starting with its first row, the notes
// in `notesLines` (when given) each on a line of its own, the footer texts of
// gApp.EditionCode on every page.
void VerifyCasePdf(const ForensicCreateCase &writer, const QStringList &notesLines)
{
    const QString pdf = writer.PdfReportPath();
    QVERIFY(writer.PdfReportSaved());
    const int edition = gApp.EditionCode;
    const QList<QStringList> pages = ExpectedPdfPages(writer.ReportLines(), notesLines);
    const QString info = RunProgram(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages.size()))), qPrintable(info));
    const QStringList fonts = RunProgram(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(fonts.size() > 2);
    bool roboto = false;
    const QRegularExpression columns(QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const QString &font : fonts.mid(2)) {
        const auto m = columns.match(font);
        QVERIFY2(m.hasMatch() && m.captured(1) == QLatin1String("yes"), qPrintable(font));
        roboto |= font.contains(QLatin1String("Roboto"));
    }
    QVERIFY2(roboto, qPrintable(fonts.join('\n')));

    const QString footer = edition == 6   ? QStringLiteral("Corvanta is an innovation from Vorlith Systems and Software Co.")
                           : edition == 7 ? QStringLiteral("Tessarch is an innovation from Vorlith Systems and Software Co.")
                                          : QString();
    for (int n = 0; n < pages.size(); ++n) {
        const QString page = RunProgram(QStringLiteral("pdftotext"),
                                        {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n + 1),
                                         QStringLiteral("-l"), QString::number(n + 1), pdf, QStringLiteral("-")});
        const int missing = MissingInOrder(page, pages.at(n));
        QVERIFY2(missing < 0, qPrintable(QStringLiteral("page %1 lacks \"%2\":\n%3")
                                             .arg(n + 1)
                                             .arg(missing < 0 ? QString() : pages.at(n).at(missing), page)));
        if (n > 0) // a later page starts with its first row
            QVERIFY(page.trimmed().startsWith(pages.at(n).first()));
        if (footer.isEmpty())
            QVERIFY(!page.contains(QLatin1String("profiling process")));
        else
            QVERIFY(page.contains(footer));
        if (!notesLines.isEmpty() && notesLines.size() > 1) {
            // Every notes line on a line of its own.
            for (const QString &line : notesLines)
                if (pages.at(n).contains(line))
                    QVERIFY(page.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(line)
                                                             + QStringLiteral("\\n"))));
        }
    }
}

} // namespace
