// Starting a scan on the page: the mode flags, the source text and its
// support-ticket record, the first left list and the reader thread of the
// source's file system, or the not-available end of a road that no reader
// offers yet.
#include "ui/results/ScanResultPageWdgt.h"

#include "core/ForensicSettings.h"
#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "disk/BitLockerUnlock.h"
#include "disk/DriveRecords.h"
#include "fs/optical/VolumeDisc.h"
#include "platform/FolderLocation.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/ResultPageLayout.h"
#include "ui/results/ScanRoads.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

#include <cstring>

namespace {

// Decides for StartRawScan which reader is asked for: these kinds go to the FAT reader, the others
// are passed on as file system kind 0.
bool IsWholeDiskKind(quint8 kind)
{
    return kind == 0 || kind == 4 || kind == 6 || kind == 9;
}

// The free functions here have no tr() of their own. The context must be spelled exactly like the
// page's class, or their texts would not be found among its translations.
QString Tr(const char *text)
{
    return QCoreApplication::translate("ScanResultPageWdgt", text);
}

// Label, " (", the root without its backslash, ")"; a lost volume in the
// deep form: label, blank, root (its number).
QString VolumeText(const VolumeRecord &volume, bool lostForm)
{
    // A label "Data" with the root "E:\" gives "Data (E:)". In the lost form, with RawRegion 16
    // and the root "3", it gives "Data 3"; a volume with another region keeps the parentheses even
    // when the lost form is asked for.
    QString root = volume.GetShortName();
    root.remove(QLatin1Char('\\'));
    if (lostForm && volume.RawRegion == 16)
        return volume.GetLabel() + QLatin1Char(' ') + root;
    return volume.GetLabel() + QStringLiteral(" (") + root + QLatin1Char(')');
}

QString FileNameOf(const QString &path)
{
    // QFileInfo splits at forward slashes on every platform but at backslashes only on Windows, so
    // they are converted first, on a copy because replace() changes its string. "D:\img\disk.bin"
    // gives "disk.bin".
    return QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
}

// Works with a missing disk or identity too. A missing serial is replaced before the model is
// looked at, so a disk with neither reads "(Untitled Disk)" and one with only a model reads "Model
// (Untitled Disk)".
QString FixedDiskText(const DiskRecord *disk)
{
    const DiskIdentity *identity = disk ? disk->Identity : nullptr;
    const QString model = identity ? identity->GetModel().trimmed() : QString();
    QString serial = identity ? identity->GetSerial().trimmed() : QString();
    if (serial.isEmpty())
        serial = Tr("Untitled Disk");
    if (model.isEmpty())
        return QLatin1Char('(') + serial + QLatin1Char(')');
    return model + QStringLiteral(" (") + serial + QLatin1Char(')');
}

// Unlike a fixed disk, the text leaves out the serial, and the substitute stands without
// parentheses.
QString RemovableDiskText(const DiskRecord *disk)
{
    const QString model = disk && disk->Identity ? disk->Identity->GetModel().trimmed() : QString();
    return model.isEmpty() ? Tr("Untitled Disk") : model;
}

} // namespace

// These names are record values and stay untranslated. A kind without a case gives an empty text,
// which the starters write to the ticket as it is.
QString TicketFileSystem(quint8 kind)
{
    switch (kind) {
    case FileSysFat: return QStringLiteral("FAT32");
    case FileSysExFat: return QStringLiteral("exFAT");
    case FileSysNtfs: return QStringLiteral("NTFS");
    case FileSysExt: return QStringLiteral("Linux");
    case FileSysHfsPlus:
    case FileSysHfs: return QStringLiteral("HFS+");
    case FileSysApfs: return QStringLiteral("APFS");
    case FileSysBtrfs: return QStringLiteral("BTRFS");
    default: return QString();
    }
}

// Supplies the global work block, the same one that TicketFieldText reads, so what is written here
// can be read back there.
void WriteTicketField(TicketField field, const QString &text)
{
    WriteTicketField(gApp.ScanWorkBlock, field, text);
}

QString TicketFieldText(TicketField field)
{
    return ReadTicketField(gApp.ScanWorkBlock, field);
}

// --- Showing the source -----------------------------------------------------------------

void ScanResultPageWdgt::ShowScanSource(const QString &sourceText)
{
    // The full line is kept in the member and shown both in the page and in the details panel. An
    // empty source leaves "Scanning " with its blank.
    m_strScanSourceText = tr("Scanning") + QLatin1Char(' ') + sourceText;
    SetFittedText(m_pLookingInValue, m_strScanSourceText);
    gApp.DialogParent = MainWindowWidget();
    SetFittedText(ScanDetailsLabel("m_pDrivePathValueLabel"), m_strScanSourceText);
}

void ScanResultPageWdgt::WriteVolumeTicket(const VolumeRecord &volume, const QString &sourceText)
{
    // The search is case-sensitive, and every type text without this word counts as fixed.
    WriteTicketField(TicketField::DeviceType, volume.GetTypeText().contains(QLatin1String("REMOVABLE"))
                                                  ? QStringLiteral("Removable")
                                                  : QStringLiteral("Fixed"));
    WriteTicketField(TicketField::DeviceSize, volume.GetSizeText());
    WriteTicketField(TicketField::DeviceName, sourceText);
}

void ScanResultPageWdgt::WriteImageTicket(const Drive &drive, const QString &path)
{
    // Callers may pass a full path; only the file name goes into the record.
    WriteTicketField(TicketField::DeviceName, FileNameOf(path));
    WriteTicketField(TicketField::DeviceType, QStringLiteral("Image"));
    WriteTicketField(TicketField::DeviceSize, drive.GetSizeText());
}

void ScanResultPageWdgt::SetScanLocationPath(const QString &text)
{
    // The text is held as the APFS password. The next StartReader hands it to the readers and
    // wipes it, so it has to be set again before each start that needs it.
    m_strApfsPassword = text;
}

// --- Engines ------------------------------------------------------------------------------

bool ScanResultPageWdgt::StartReader(quint8 fileSysKind, ScanRoad road, quint8 mode)
{
    // The password is for the APFS reader alone and never outlives a start:
    // whichever way this start ends, the page's copy is wiped.
    struct WipeOnReturn
    {
        // A reference, so the destructor wipes the page's own string and not a copy. It runs on
        // each return below, after the readers' Start has had the password.
        QString &text;
        ~WipeOnReturn() { WipeText(text); }
    } wipe{m_strApfsPassword};
    if (!ScanRoadAvailable(fileSysKind, road)) {
        EndStartWithoutEngine(NoReaderText(fileSysKind));
        return false;
    }
    if (ReaderStartStandIn) {
        ReaderStartStandIn(fileSysKind, road, mode);
        return true;
    }
    if (m_Readers.Start(fileSysKind, mode, m_strApfsPassword))
        return true;
    EndStartWithoutEngine(NoReaderText(fileSysKind));
    return false;
}

// Ends a start for which no reader runs. The flag is set at once, while the signals and the
// message wait in the event queue until the starter has returned. With the page as the context
// object, Qt drops the queued call if the page is destroyed first.
void ScanResultPageWdgt::EndStartWithoutEngine(const QString &message, const QString &title)
{
    m_bEndExplained = true;
    // Like a reader's run that found nothing and was not completed; the
    // message follows once the page has taken its end look.
    QMetaObject::invokeMethod(
        this,
        [this, message, title] {
            // The lambda holds copies of both texts, since the caller's strings may be gone by
            // now. The three signals come before the message, which is shown last.
            emit HideMacFileSysWidget(GlobalApp::FormatTotalFoundText(0, 0, 0));
            emit SetExpandedTree();
            emit ShowRootChildItems(false);
            ShowNotAvailableMessage(message, title);
        },
        Qt::QueuedConnection);
}

// The title also chooses the icon: without one it is an information under "Cannot Scan", with one
// a warning under that title. The page's own geometry places the dialog when there is no main
// window.
void ScanResultPageWdgt::ShowNotAvailableMessage(const QString &message, const QString &title)
{
    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    gApp.ShowSmallMessageDlg(title.isEmpty() ? MsgIconInformation : MsgIconWarning,
                             title.isEmpty() ? tr("Cannot Scan") : title, message, 0, area, this);
}

// --- Starters -------------------------------------------------------------------------------

void ScanResultPageWdgt::StartOpticalScan()
{
    // StartQuickScan and StartDeepScan come here for a selected disc, StartUdfVolumeScan for a UDF
    // volume. The ticket fields are written by those callers, not here.
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    // A disc has one road, the deep one.
    ScanRequest::ForSelection(ScanRequest::Mode::Deep).WriteModeFlags();
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    SelectInitialListMode();
    if (ReaderStartStandIn) {
        ReaderStartStandIn(kOpticalSourceKind, ScanRoad::Deep, 1);
        return;
    }
    // The optical reader is handed the page's tree feed directly and does not go through
    // StartReader, so neither the road check nor the password wipe applies.
    m_Readers.StartOptical(m_TreeFeed);
}

// The result tells whether the selected drive was a UDF volume, not whether its scan began. A
// volume that cannot be opened also gives true, so the caller does not go on to an ordinary
// reader.
bool ScanResultPageWdgt::StartUdfVolumeScan()
{
    Drive *drive = gApp.SelectedDrive;
    if (!IsUdfVolumeDrive(drive))
        return false;
    WriteTicketField(TicketField::ScanType, QStringLiteral("DVD Scan"));
    // The disc scan is one road, the deep one.
    ScanRequest::ForSelection(ScanRequest::Mode::Deep).WriteModeFlags();
    const QString source = VolumeText(*drive->Volume(), false);
    WriteVolumeTicket(*drive->Volume(), source);
    ShowScanSource(source);
    // Filled by a failed open. While the disc thread runs, the || skips the open altogether, so
    // the running scan's disc is not replaced.
    QString error;
    // A scan still running keeps the disc it reads (and is asked to stop).
    if (m_Readers.m_CdDvdScanThread.isRunning() || OpenUdfVolumeAsDisc(*drive, &error))
        StartOpticalScan();
    else
        EndStartWithoutEngine(error, tr("The UDF volume cannot be read"));
    return true;
}

// UDF volumes and discs are taken out first, since they have their own starter. For the rest the
// order is the source text and ticket, the first list, the timer and flags, and the reader last,
// so that it starts with everything in place.
void ScanResultPageWdgt::StartQuickScan(const ScanRequest &request)
{
    if (StartUdfVolumeScan())
        return;
    if (gApp.OpticalSourceSelected) {
        WriteTicketField(TicketField::ScanType, QStringLiteral("DVD Scan"));
        StartOpticalScan();
        return;
    }
    const Drive *drive = request.Source;
    if (!drive)
        return;
    WriteTicketField(TicketField::ScanType, QStringLiteral("Quick Scan"));

    QString source;
    const quint8 location = request.LocationKind;
    // The location is tested before the drive kind, so a folder scan shows the folder even if its
    // drive is an image. Locations 1 and 2 are looked up as special folders; 3 brings its own
    // path.
    if (location == 1 || location == 2) {
        source = platform::Locations().SpecialFolder(location);
        WriteTicketField(TicketField::DeviceName, source);
    } else if (location == 3) {
        source = request.LocationFolder;
        WriteTicketField(TicketField::DeviceName, source);
    } else if (drive->Kind == DriveKindDiskImage || drive->Kind == DriveKindVolumeImage
               || drive->Kind == DriveKindRemovableDiskImage || drive->Kind == DriveKindImageVolume) {
        // An image volume is named by its display name, the other kinds by their image path. The
        // page shows just the file name, for example "disk.img".
        const QString path = drive->Kind == DriveKindImageVolume ? drive->GetDisplayName() : drive->GetImagePath();
        source = FileNameOf(path);
        WriteImageTicket(*drive, path);
    } else if (IsVolumeSetKind(drive->Kind) && drive->Record) {
        source = VolumeText(*drive->Volume(), false);
        WriteVolumeTicket(*drive->Volume(), source);
    }
    ShowScanSource(source);
    SelectInitialListMode();

    const quint8 kind = request.FileSysKind;
    WriteTicketField(TicketField::FileSystem, TicketFileSystem(kind));
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    request.WriteModeFlags();
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    // Any location other than 0 takes the location road, whichever folder it stands for.
    StartReader(kind, location ? ScanRoad::Location : ScanRoad::Quick, request.ReaderMode());
}

// Sends UDF volumes and discs to their own starter, as the quick scan does. The mode flags and the
// extension list are written before the drive is looked at, so they change even if there is no
// drive.
void ScanResultPageWdgt::StartDeepScan(const ScanRequest &request)
{
    if (StartUdfVolumeScan())
        return;
    if (gApp.OpticalSourceSelected) {
        WriteTicketField(TicketField::ScanType, QStringLiteral("DVD Scan"));
        StartOpticalScan();
        return;
    }
    // Keeps the page's deep scan link from being pressed again once this scan has been asked for.
    m_pDeepScanLinkButton->setEnabled(false);
    request.WriteModeFlags();
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    const Drive *drive = request.Source;
    if (!drive)
        return;
    WriteTicketField(TicketField::ScanType, QStringLiteral("Deep Scan"));

    QString source;
    switch (drive->Kind) {
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindImageFoundPartition: case DriveKindImageRebuiltPartition: case DriveKindLinuxVolume:
    case DriveKindMacPartition: case DriveKindApfsVolume: case DriveKindNasBtrfsVolume:
        if (drive->Record) {
            // Uses the lost form, so a volume with RawRegion 16 reads "Data 3" here where the
            // quick scan shows "Data (3)".
            source = VolumeText(*drive->Volume(), true);
            WriteVolumeTicket(*drive->Volume(), source);
        }
        break;
    case DriveKindVolumeImage:
        // The page shows the full image path here, while the ticket still gets only the file name.
        source = drive->GetImagePath();
        WriteImageTicket(*drive, source);
        break;
    case DriveKindImageVolume:
        source = drive->GetDisplayName();
        WriteImageTicket(*drive, source);
        break;
    default: // 17, 18, 19: "Scanning " alone
        break;
    }
    ShowScanSource(source);
    SelectInitialListMode();

    const quint8 kind = request.FileSysKind;
    WriteTicketField(TicketField::FileSystem, TicketFileSystem(kind));
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    // The FAT reader's deep scan of a lost drive is its signature scan.
    const ScanRoad road = kind == FileSysFat && StartsInFolderTree(drive, false) ? ScanRoad::Signature
                                                                                 : ScanRoad::Deep;
    // The optical argument above can be false because discs have already returned. A FAT volume
    // with RawRegion 16 takes the signature road; a FAT volume with another region and an NTFS
    // volume take the deep road.
    StartReader(kind, road, request.ReaderMode());
}

// Returns the source text and, on the way, writes the device fields of the ticket. An empty text
// for a volume without a record or an unlisted kind means that the ticket was left untouched.
QString ScanResultPageWdgt::DeepSwitchSourceText(const Drive &drive)
{
    switch (drive.Kind) {
    case DriveKindVolume: case DriveKindFoundPartition: case DriveKindRebuiltPartition:
    case DriveKindImageFoundPartition: case DriveKindImageRebuiltPartition: case DriveKindVirtualRaidVolume:
    case DriveKindFoundPartition18: case DriveKindFoundPartition19:
    case DriveKindLinuxVolume: case DriveKindMacPartition: case DriveKindApfsVolume:
    case DriveKindNasBtrfsVolume:
        if (!drive.Record)
            return QString();
        {
            // With parentheses, a lost volume too.
            const QString source = VolumeText(*drive.Volume(), false);
            WriteVolumeTicket(*drive.Volume(), source);
            return source;
        }
    case DriveKindDiskImage: case DriveKindVolumeImage: case DriveKindRemovableDiskImage:
    case DriveKindImageVolume: {
        const QString path = drive.Kind == DriveKindImageVolume ? drive.GetDisplayName() : drive.GetImagePath();
        WriteImageTicket(drive, path);
        return FileNameOf(path);
    }
    default:
        return QString();
    }
}

// Meant for whole disks and their images: with another drive kind the source text stays empty and
// the device fields are not written.
void ScanResultPageWdgt::StartRawScan(const ScanRequest &request)
{
    m_pDeepScanLinkButton->setEnabled(false);
    request.WriteModeFlags();
    const Drive *drive = request.Source;
    if (!drive)
        return;
    WriteTicketField(TicketField::ScanType, QStringLiteral("RAW Scan"));

    QString source;
    if (drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk) {
        source = drive->Kind == DriveKindFixedDisk ? FixedDiskText(drive->Disk()) : RemovableDiskText(drive->Disk());
        WriteTicketField(TicketField::DeviceType,
                         drive->Kind == DriveKindFixedDisk ? QStringLiteral("Fixed") : QStringLiteral("Removable"));
        WriteTicketField(TicketField::DeviceName, source);
        // The size becomes an empty text when the drive has no disk record; the name helpers above
        // accept a null disk as well.
        WriteTicketField(TicketField::DeviceSize, drive->Disk() ? drive->Disk()->GetSizeText() : QString());
    } else if (drive->Kind == DriveKindDiskImage || drive->Kind == DriveKindRemovableDiskImage) {
        source = drive->GetImagePath();
        WriteImageTicket(*drive, source);
    }
    ShowScanSource(source);
    SelectInitialListMode();
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    // The signature scan of a whole disk or image is the FAT reader's deep scan.
    StartReader(IsWholeDiskKind(drive->Kind) ? quint8(FileSysFat) : quint8(0), ScanRoad::Signature,
                request.ReaderMode());
}

// Builds its request from the current selection instead of taking one, and writes the mode flags
// as soon as a drive is there.
void ScanResultPageWdgt::StartForensicImageScan(bool deep)
{
    ScanRequest request = ScanRequest::ForSelection(deep ? ScanRequest::Mode::Deep : ScanRequest::Mode::Quick);
    const Drive *drive = request.Source;
    if (!drive)
        return;
    request.WriteModeFlags();
    QString source;
    // Volume images and image volumes are kept out of this branch so that they reach the one
    // below, which names them by file. That branch compares kinds as a range, so a new kind
    // numbered between the two ends would count as an image.
    if (IsVolumeSetKind(drive->Kind) && drive->Kind != DriveKindVolumeImage && drive->Kind != DriveKindImageVolume
        && drive->Record) {
        source = VolumeText(*drive->Volume(), false);
        WriteVolumeTicket(*drive->Volume(), source);
    } else if (drive->Kind >= DriveKindDiskImage && drive->Kind <= DriveKindImageVolume) {
        source = FileNameOf(drive->GetDisplayName());
    }
    ShowScanSource(source);
    SelectInitialListMode();
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    const quint8 kind = request.FileSysKind;
    // A logical image has one road, its tree build, a deep scan.
    if (kind == FileSysLogicalImage) {
        // The flags were already written with the requested mode, so they are written again after
        // the change. The road and the reader mode below also come from the changed request, so
        // all three agree on deep.
        request.ScanMode = ScanRequest::Mode::Deep;
        request.WriteModeFlags();
    }
    StartReader(kind, request.Deep() ? ScanRoad::Deep : ScanRoad::Quick, request.ReaderMode());
}

void ScanResultPageWdgt::StartLoadScanInfo(const QString &path)
{
    // Until the file's header says which scan it kept.
    ScanRequest::ForSelection(ScanRequest::Mode::Deep).WriteModeFlags();
    // ClearResultViews sets this flag back to 0, so the page has to be prepared before this
    // starter runs, not after it.
    gPageState.ResumedFromScanInfo = 1;
    gApp.BuildSelectedExtensionList();
    SetFittedText(m_pLookingInValue, path);
    gApp.DialogParent = MainWindowWidget();
    SetFittedText(ScanDetailsLabel("m_pDrivePathValueLabel"), path);
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    // If no drive is selected and no disc is set, this gives the folder tree.
    SelectInitialListMode();
    StartScanInfoLoad(path, QString(), false);
}

// Passes the caller's option text and flag on to the load, where StartLoadScanInfo sends an empty
// text and false. The extension list, the dialog parent and the first list stay as this method
// finds them.
void ScanResultPageWdgt::StartLoadScanInfoForDrive(const QString &path, const QString &optionText, bool optionFlag)
{
    ScanRequest::ForSelection(ScanRequest::Mode::Deep).WriteModeFlags();
    gPageState.ResumedFromScanInfo = 1;
    SetFittedText(m_pLookingInValue, path);
    gPageState.ScanElapsedTimer.restart();
    BeginScanHashJob();
    StartScanInfoLoad(path, optionText, optionFlag);
}
