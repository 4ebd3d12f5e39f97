// The case text report CaseName.txt: UTF-8 without a byte-order mark, lines
// ending in a line feed alone (what grep, less and file read on Linux).
// The opening section
// is written before the first sector is read, the closing one after the
// last image data, whatever the case's end.
#include "forensic/engine/ForensicCreateCase.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "platform/TargetFiles.h"

#include <QDate>
#include <QFileInfo>
#include <QTime>

namespace {

// The static is built on the first call and lives until the program ends, so the returned
// reference stays valid for callers.
const QString &Separator()
{
    static const QString line(91, QLatin1Char('-'));
    return line;
}

QString NowText()
{
    return QDate::currentDate().toString(Qt::TextDate) + QLatin1Char(' ') + QTime::currentTime().toString(Qt::TextDate);
}

// The range test relies on the order of the enumerators: a kind placed between
// DriveKindLinuxVolume and DriveKindNasBtrfsVolume counts as a volume here, one placed outside
// does not.
bool IsVolumeKind(quint8 kind)
{
    return kind == DriveKindVolume || (kind >= DriveKindLinuxVolume && kind <= DriveKindNasBtrfsVolume);
}

// The disk that holds the volume: the one its parent id names, else the
// one of its drive number.
bool HoldsVolume(const Drive &disk, const VolumeRecord &volume)
{
    // A parent id of 0 means none is recorded. Any other id decides alone, so a disk with the same
    // drive number but another id is refused.
    if (volume.ParentDiskId != 0)
        return volume.ParentDiskId == disk.Id;
    return disk.Disk() && disk.Disk()->DriveNumber == volume.DriveNumber;
}

QString ModelText(const DiskRecord *disk)
{
    // A null disk, a missing Identity and an empty model all end in the same placeholder, so
    // callers can pass a disk record unchecked and the row still has a value.
    const QString model = disk && disk->Identity ? disk->Identity->GetModel() : QString();
    return model.isEmpty() ? ForensicCreateCase::tr("Untitled Disk") : model;
}

QString SerialText(const DiskRecord *disk)
{
    const QString serial = disk && disk->Identity ? disk->Identity->GetSerial() : QString();
    return serial.isEmpty() ? QStringLiteral("000000000000") : serial;
}

// Free bytes of a mounted volume (its root text a mount point); 0 when it
// is not mounted (the root text names its device).
quint64 VolumeFreeBytes(const Drive &drive)
{
    // The volume record is used without a test, so the caller must have made sure that
    // drive.Volume() is not null, as WriteEvidenceRows does before its volume rows.
    const VolumeRecord *v = drive.Volume();
    const QString root = v->GetShortName();
    const QFileInfo info(root);
    // A root such as /mnt/data that exists as a directory is asked for its free space; /dev/sdb1
    // is refused, because it names the device and not a mounted file system.
    if (root.startsWith(QLatin1Char('/')) && !root.startsWith(QLatin1String("/dev/")) && info.isDir()) {
        bool known = false;
        const quint64 free = platform::FreeBytesAt(root, &known);
        if (known)
            return free;
    }
    // Reached when there is no usable mount point or the query gave no answer. Kinds other than
    // DriveKindVolume then fall back to the recorded count; testing for a positive value also
    // keeps a negative one from becoming a huge unsigned number.
    if (drive.Kind != DriveKindVolume && v->FreeBytes > 0)
        return quint64(v->FreeBytes);
    return 0;
}

} // namespace

// All text for the report file passes through here. With the file not open the call does nothing,
// so the signal and the PDF lines of WriteReportLine still go out without a text report.
void ForensicCreateCase::WriteFileText(const QString &text)
{
    if (!m_reportFile.isOpen() || text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    if (m_reportFile.write(bytes) != bytes.size()) {
        // The flag doubles as a log guard: the first failed write warns and clears it, and later
        // failures stay quiet while it is false. The file is left open, so the following lines are
        // still tried.
        if (m_reportSaved)
            qCWarning(lcForensicCase) << "a write to the case report failed:" << m_reportFile.errorString();
        m_reportSaved = false;
    }
}

// Sends one row to up to three places. Label "Case Number" with value "17" puts "Case Number: 17"
// into the file, emits the label and ": 17", and appends the pair "Case Number", "17" to
// m_reportLines. No line feed is added here; an empty value leaves the label standing alone
// without a colon.
void ForensicCreateCase::WriteReportLine(const QString &label, const QString &value, bool fileOnly)
{
    WriteFileText(label);
    QString shown = value;
    if (!shown.isEmpty()) {
        shown.prepend(QStringLiteral(": "));
        WriteFileText(shown);
    }
    if (fileOnly)
        return;
    emit TextWriteInBrowser(label, shown);
    // The PDF report's pair: the label's own ": " goes, what the examiner
    // typed stays as typed.
    if (!label.isEmpty())
        m_reportLines.append({label, value});
}

// The line feed goes out as a second, file-only write, so neither the signal's receivers nor
// m_reportLines get a row for it.
void ForensicCreateCase::WriteShownLine(const QString &label, const QString &value)
{
    WriteReportLine(label, value, false);
    WriteReportLine(QStringLiteral("\n"), QString(), true);
}

// Writes one of two sets of rows, for a disk or for a volume. A null evidence, a kind that is
// neither, or a missing record writes nothing.
void ForensicCreateCase::WriteEvidenceRows(const Drive *evidence)
{
    if (!evidence)
        return;
    if ((evidence->Kind == DriveKindFixedDisk || evidence->Kind == DriveKindRemovableDisk) && evidence->Disk()) {
        const bool removable = evidence->Kind == DriveKindRemovableDisk;
        const DiskRecord *disk = evidence->Disk();
        WriteShownLine(tr("Evidence"), removable ? tr("Removable Disk") : tr("Physical Disk"));
        WriteShownLine(tr("Type"), removable ? tr("Removable") : tr("Fixed"));
        WriteShownLine(tr("Model Number"), ModelText(disk));
        WriteShownLine(tr("Serial Number"), SerialText(disk));
        WriteShownLine(tr("Capacity"), evidence->GetSizeText());
        QString partitions;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (IsVolumeKind(d->Kind) && d->Volume() && HoldsVolume(*evidence, *d->Volume()))
                partitions += d->Volume()->GetShortName().remove(QLatin1Char('\\')) + QLatin1Char(' ');
        }
        WriteShownLine(tr("Partition"), partitions);
        WriteShownLine(tr("Total Sectors"), QString::number(disk->SectorCount));
        return;
    }
    if (!IsVolumeKind(evidence->Kind) || !evidence->Volume())
        return;
    const VolumeRecord *v = evidence->Volume();
    WriteShownLine(tr("Evidence"), tr("Local Disk"));
    WriteShownLine(tr("Drive Letter"), v->GetShortName());
    WriteShownLine(tr("Type"), v->GetTypeText().contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive) ? tr("Removable")
                                                                                                        : tr("Fixed"));
    WriteShownLine(tr("Partition Label"), v->GetLabel());
    WriteShownLine(tr("File System"), v->GetFsName());
    WriteShownLine(tr("Capacity"), v->GetSizeText());
    WriteShownLine(tr("Free Space"), GlobalApp::FormatSize(VolumeFreeBytes(*evidence)));
    WriteShownLine(tr("Total Sectors"), QString::number(v->SectorCount));
    // The reverse search, from the volume to its disk. It stops at the first match, so at most one
    // parent disk is described; if none matches, these rows are left out.
    for (const Drive *d = gApp.DriveList; d; d = d->Next) {
        if ((d->Kind != DriveKindFixedDisk && d->Kind != DriveKindRemovableDisk) || !d->Disk() || !HoldsVolume(*d, *v))
            continue;
        WriteShownLine(tr("Partition Of"), d->Kind == DriveKindFixedDisk ? tr("Physical Disk") : tr("Removable Disk"));
        WriteShownLine(tr("Disk Model Number"), ModelText(d->Disk()));
        WriteShownLine(tr("Serial Number"), SerialText(d->Disk()));
        WriteShownLine(tr("Capacity"), d->GetSizeText());
        break;
    }
}

void ForensicCreateCase::WriteReportOpening()
{
    const ForensicImagingOptions &o = Options();
    // Taken before any row is written, together with the timer restart, though it is printed last:
    // the start time and the elapsed time of WriteReportClosing therefore count from the same
    // moment.
    const QString started = NowText();
    m_caseTimer.restart();

    WriteShownLine(ProductVersionText());
    WriteShownLine(Separator());
    WriteShownLine(tr("Case Information: "));
    QString title = gApp.Product == ProductPhotoRecovery ? tr("Lumarine for Linux") : tr("Salvorix for Linux");
    // Edition codes 6 and 7 replace the title chosen by product; other editions keep it.
    if (gApp.EditionCode == 6)
        title = gApp.ForensicTitle;
    else if (gApp.EditionCode == 7)
        title = gApp.ForensicToolkitTitle;
    WriteShownLine(tr("Created Using"), title);
    const QList<QPair<QString, QString>> details = {{tr("Case Number"), o.CaseNumber},
                                                   {tr("Evidence Number"), o.EvidenceNumber},
                                                   {tr("Examiner Name"), o.ExaminerName},
                                                   {tr("Unique Description"), o.UniqueDescription},
                                                   {tr("Notes"), o.CaseNotes.trimmed()}};
    // Details left empty get no row. The notes were trimmed above, so notes made of blanks alone
    // are left out as well.
    for (const auto &row : details) {
        if (!row.second.isEmpty())
            WriteShownLine(row.first, row.second);
    }
    WriteShownLine(Separator());
    WriteShownLine(tr("Acquisition Details: "));
    WriteEvidenceRows(gApp.SelectedDrive);
    WriteShownLine(Separator());
    const QString type = o.SplitMode == ForensicSplitFragments ? tr("Fragments File") : tr("Single File");
    if (o.OutputFormat == ForensicImageE01) {
        WriteShownLine(tr("Acquisition Format"), tr("Encase (.E01)"));
        WriteShownLine(tr("Acquisition Type"), type);
        // Only levels 1, 5 and 9 have names; any other level is reported as None.
        const QString compression = o.CompressionLevel == 1   ? tr("Fast")
                                    : o.CompressionLevel == 5 ? tr("Good")
                                    : o.CompressionLevel == 9 ? tr("Best")
                                                              : tr("None");
        WriteShownLine(tr("Compression"), compression);
    } else {
        WriteShownLine(tr("Acquisition Format"), tr("DD (.001)"));
        WriteShownLine(tr("Acquisition Type"), type);
    }
    WriteShownLine(tr("Image Hash"), HashReportName(o.HashCode));
    WriteShownLine(tr("Case Name"), o.CaseName);
    WriteShownLine(tr("Destination Path"), o.DestinationFolder);
    WriteShownLine(Separator());
    WriteShownLine(tr("Acquisition Started"), started);
}

// Hours are not wrapped into days, and two digits are a minimum width. For 3725 seconds: 3725 /
// 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, giving "01:02:05 time elapsed"; 360000 seconds start
// with "100:00:00".
QString ForensicCreateCase::ElapsedText(qint64 seconds)
{
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(seconds / 3600) + QLatin1Char(':') + two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60)
           + QLatin1Char(' ') + tr("time") + QLatin1Char(' ') + tr("elapsed");
}

void ForensicCreateCase::WriteReportClosing()
{
    const ForensicImagingOptions &o = Options();
    WriteShownLine(tr("Acquisition Finished"), NowText());
    // An invalid timer, one never started, counts as 0. The division cuts off the fraction, so a
    // case of 999 ms gives 0 and has no Elapsed row.
    const qint64 seconds = m_caseTimer.isValid() ? m_caseTimer.elapsed() / 1000 : 0;
    if (seconds >= 1)
        WriteShownLine(tr("Elapsed"), ElapsedText(seconds));
    WriteShownLine(tr("Acquisition Status"), OutcomeText(m_outcome));
    // A changed evidence is named with what is there now, in the text
    // report (the sentence is longer than a PDF row).
    if (m_outcome == CaseOutcome::EvidenceChanged && !m_evidenceChangedText.isEmpty()) {
        // Both calls are file-only, which keeps the sentence out of m_reportLines; WriteShownLine
        // would have added it there, so the line feed has to be written by hand.
        WriteReportLine(tr("Evidence Check"), m_evidenceChangedText, true);
        WriteReportLine(QStringLiteral("\n"), QString(), true);
    }
    WriteShownLine(tr("Unreadable Sectors"), QString::number(m_badSectors));
    WriteShownLine(Separator());
    // The heading and the method need both the option and at least one hash result.
    if (o.VerifyAfterCreation && !m_hashResults.empty()) {
        WriteShownLine(QStringLiteral("Hash Verification Completed"));
        // How the image was read back for its verification hashes.
        switch (m_readBackMethod) {
        case ImageReadBack::Method::Direct:
            WriteShownLine(tr("Verification Method"),
                           tr("the image read back from the disk with direct reads, past the system's cache"));
            break;
        case ImageReadBack::Method::Dropped:
            WriteShownLine(tr("Verification Method"), tr("the image read back from the disk after it was synced and "
                                                         "dropped from the system's cache"));
            break;
        case ImageReadBack::Method::Cached:
            WriteShownLine(tr("Verification Method"),
                           tr("the image read back through the system's cache (its file system reads neither directly "
                              "nor past the cache): this does not prove the disk holds it"));
            break;
        // Without a read-back there is no method to name, so the heading stands without this row.
        case ImageReadBack::Method::None:
            break;
        }
    }
    for (const ImageHashResult &r : m_hashResults) {
        const QString name = HashReportName(r.code);
        WriteShownLine(tr("Acquisition") + QLatin1Char(' ') + name + QLatin1Char(' ') + tr("Hash"),
                       QString::fromLatin1(r.acquisition));
        // Without verification the acquisition hash is the only row for this algorithm; the
        // verification hash and the result are skipped together.
        if (!o.VerifyAfterCreation)
            continue;
        WriteShownLine(tr("Verification") + QLatin1Char(' ') + name + QLatin1Char(' ') + tr("Hash"),
                       QString::fromLatin1(r.verification));
        WriteShownLine(name + QLatin1Char(' ') + tr("Verification Result"),
                       r.verification == r.acquisition ? tr("Match") : tr("Mismatch"));
    }
    WriteShownLine(Separator());
    if (o.SplitMode == ForensicSplitFragments && (o.OutputFormat == ForensicImageE01 || o.OutputFormat == ForensicImageDd)) {
        // A negative size is raised to 0 before the unsigned cast, which would otherwise turn -1
        // into an enormous size.
        WriteShownLine(tr("Fragment Size"), GlobalApp::FormatSize(quint64(qMax<qint64>(o.FragmentSizeBytes, 0))));
        WriteShownLine(tr("No of Fragments"), QString::number(m_fragmentPaths.size()));
        WriteShownLine(tr("Fragments List"));
        // Each path is passed as the label, with no value: WriteReportLine leaves rows with an
        // empty label out of m_reportLines, so a path given as the value alone would be missing
        // from the PDF's lines. The heading before and the separator after enclose the list.
        for (const QString &path : m_fragmentPaths)
            WriteShownLine(path);
        WriteShownLine(Separator());
    }
}
