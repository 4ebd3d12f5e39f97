/*
 * Moves the source fields of a saved scan between the fixed header offsets and their structs,
 * checks them, and looks for the source again at restore. Reading checks nothing, so a parser
 * first makes sure the header is complete, then reads, then runs the checks before using a value.
 * FindSavedScanSource compares the saved identity with the connected disks and lets the volume
 * check settle what identity cannot. Look-alikes it cannot separate are kept in a list under a
 * lock, from which the user's choice, kept under the same lock, guides the next search.
 */
#include "fs/common/ScanInfoSource.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/common/PhysicalDrives.h"
#include "platform/DeviceIdentity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <cstring>
#include <limits>

namespace {

namespace O = ScanInfoSourceOffset;

// The search for the zero stops at the field's end, so a field filled to its last byte gives all
// its bytes and never runs into the next one.
QByteArray TextField(const char *field, int bytes)
{
    const void *nul = std::memchr(field, 0, size_t(bytes));
    return QByteArray(field, nul ? int(static_cast<const char *>(nul) - field) : bytes);
}

// The field is zeroed first so that no tail of a longer old text survives. At most bytes - 1 are
// copied: a 128-byte field takes 127 bytes of text and keeps its closing zero.
void PutText(char *field, int bytes, const QByteArray &text)
{
    std::memset(field, 0, size_t(bytes));
    std::memcpy(field, text.constData(), size_t(qMin(bytes - 1, int(text.size()))));
}

} // namespace

// The header must already hold 2560 bytes; no length is tested here.
void ReadScanInfoSourceFields(const char *header, ScanInfoSourceFields &fields)
{
    fields.driveNumber = quint8(header[O::DriveNumber]);
    fields.sectorUnits = ReadLittleEndian32(header + O::SectorUnits);
    ReadSavedScanSource(header, fields.source);
}

void WriteScanInfoSourceFields(char *header, const ScanInfoSourceFields &fields)
{
    header[O::DriveNumber] = char(fields.driveNumber);
    WriteLittleEndian32(header + O::SectorUnits, fields.sectorUnits);
    WriteSavedScanSource(header, fields.source);
}

void ReadScanInfoVolumeFields(const char *header, ScanInfoVolumeFields &fields)
{
    ScanInfoVolumeFieldList(fields, ScanInfoFieldRead{header});
}

void WriteScanInfoVolumeFields(char *header, const ScanInfoVolumeFields &fields)
{
    ScanInfoVolumeFieldList(fields, ScanInfoFieldWrite{header});
}

// The first failing check sets the reason, and the later ones are not run.
bool CheckScanInfoSourceFields(const ScanInfoSourceFields &fields, quint8 imageReadFlag, QString *error)
{
    if (!IsScanInfoSectorUnits(fields.sectorUnits))
        return RefuseScanInfoHeader(error, "sector units not 1, 2, 4 or 8");
    if (!CheckSavedScanSourceKinds(fields.source, imageReadFlag, error))
        return false;
    if (!SavedSourcePathTerminated(fields.source))
        return RefuseScanInfoHeader(error, "source path not terminated");
    return true;
}

// The result is false in every case, so a check can refuse and return in one statement.
bool RefuseScanInfoHeader(QString *error, const char *reason)
{
    if (error)
        *error = QString::fromLatin1(reason);
    return false;
}

bool ScanInfoHeaderComplete(const char *data, qsizetype size, QString *error)
{
    if (!data || size < kScanInfoHeaderBytes)
        return RefuseScanInfoHeader(error, "header shorter than 2560 bytes");
    return true;
}

void ReadSavedScanSource(const char *data, SavedScanSource &source)
{
    // The path fills bytes 368 to 887 (368 + 2 x 260 = 888), right up to the disk model, so the
    // count of 260 must agree with the offsets.
    for (int i = 0; i < 260; ++i)
        source.sourcePath[i] = ReadLittleEndian16(data + O::SourcePath + 2 * i);
    source.diskModel = TextField(data + O::DiskModel, 128);
    source.diskSerial = TextField(data + O::DiskSerial, 128);
    source.diskFirmware = TextField(data + O::DiskFirmware, 9);
    source.diskSize = ReadLittleEndian32(data + O::DiskSize);
    source.driveKind = quint8(data[O::DriveKind]);
    source.inImage = quint8(data[O::InImage]);
    source.vmImageType = quint8(data[O::VmImageType]);
    source.marks = ReadVolumeMarks(data + O::VolumeMarks);
}

void WriteSavedScanSource(char *d, const SavedScanSource &source)
{
    for (int i = 0; i < 260; ++i)
        WriteLittleEndian16(d + O::SourcePath + 2 * i, source.sourcePath[i]);
    PutText(d + O::DiskModel, 128, source.diskModel);
    PutText(d + O::DiskSerial, 128, source.diskSerial);
    PutText(d + O::DiskFirmware, 9, source.diskFirmware);
    WriteLittleEndian32(d + O::DiskSize, source.diskSize);
    d[O::DriveKind] = char(source.driveKind);
    d[O::InImage] = char(source.inImage);
    d[O::VmImageType] = char(source.vmImageType);
    WriteVolumeMarks(d + O::VolumeMarks, source.marks);
}

bool CheckSavedScanSourceKinds(const SavedScanSource &source, quint8 readerFlag, QString *error)
{
    if (readerFlag > 1 || source.inImage > 1)
        return RefuseScanInfoHeader(error, "flag byte not 0 or 1");
    if (source.vmImageType > kVmImageQcow2)
        return RefuseScanInfoHeader(error, "virtual-machine image type above 5");
    if (!IsKnownDriveKind(source.driveKind))
        return RefuseScanInfoHeader(error, "unknown drive kind");
    return true;
}

bool SavedSourcePathTerminated(const SavedScanSource &source)
{
    for (char16_t c : source.sourcePath) {
        if (c == 0)
            return true;
    }
    return false;
}

// A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 leaves 4. Zero would pass that test
// too, hence its own condition.
bool IsScanInfoPowerOfTwo(quint32 value, quint32 max)
{
    return value != 0 && value <= max && (value & (value - 1)) == 0;
}

bool IsScanInfoSectorUnits(quint32 units)
{
    return units == 1 || units == 2 || units == 4 || units == 8;
}

bool ScanInfoVolumeInRange(qint64 start, qint64 end, qint64 sectors, quint32 sectorUnits)
{
    // The highest sector whose byte position still fits a signed 64-bit value; for one unit that
    // is 2^54 - 1. The units must have been checked before, since zero would divide by zero.
    const qint64 maxSector = std::numeric_limits<qint64>::max() / (qint64(sectorUnits) * 512);
    return start >= 0 && sectors >= 0 && start <= maxSector && sectors <= maxSector && end >= start
           && end <= maxSector;
}

void RewriteScanInfoHeader(QByteArray &header, const std::function<void(char *)> &write)
{
    // Built in a local copy of the header's first 2560 bytes, then put back.
    std::array<char, kScanInfoHeaderBytes> bytes{};
    // A shorter header is copied as far as it goes and the rest of the copy stays zero, so `write`
    // can reach each of the 2560 bytes.
    std::memcpy(bytes.data(), header.constData(), size_t(qMin(int(header.size()), kScanInfoHeaderBytes)));
    write(bytes.data());
    // Growing leaves the new bytes undefined until the replace below fills them. A header of 3000
    // bytes keeps its last 440 unchanged.
    if (header.size() < kScanInfoHeaderBytes)
        header.resize(kScanInfoHeaderBytes);
    header.replace(0, kScanInfoHeaderBytes, bytes.data(), kScanInfoHeaderBytes);
}

namespace {

// Guards both the candidate list and the chosen node. It is not recursive, so code holding it must
// not call the accessors below.
QMutex gChoiceLock;
std::vector<SavedSourceCandidate> gCandidates;
QString gChosen;

// Whether two node names lead to one device (a link and its target too).
bool SameNode(const QString &a, const QString &b)
{
    // Two unknown names would compare equal, so an empty one is ruled out first.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const platform::StorageIdentity x = platform::IdentityOfPath(a);
    return a == b || (x.valid && x.Same(platform::IdentityOfPath(b)));
}

} // namespace

// Gives a copy made under the lock, so a search that clears the list meanwhile does not disturb
// the caller.
std::vector<SavedSourceCandidate> SavedSourceCandidates()
{
    QMutexLocker lock(&gChoiceLock);
    return gCandidates;
}

void ChooseSavedSource(const QString &node)
{
    QMutexLocker lock(&gChoiceLock);
    gChosen = node;
}

QString ChosenSavedSource()
{
    QMutexLocker lock(&gChoiceLock);
    return gChosen;
}

bool FindSavedScanSource(const SavedScanSource &h, quint32 &sectorUnits, quint8 &driveNumber, QString &hint,
                         const SavedVolumeCheck &holdsVolume)
{
    {
        // The old list goes before any return below, so look-alikes of an earlier search are not
        // offered for this one. The lock is released before the disks are listed.
        QMutexLocker lock(&gChoiceLock);
        gCandidates.clear();
    }
    if (h.driveKind == DriveKindOpticalDisc)
        return true;
    if (h.driveKind >= DriveKindDiskImage && h.driveKind <= DriveKindImageVolume) {
        const QString path = Utf16FieldText(h.sourcePath, 260);
        const QFileInfo file(path);
        if (!path.isEmpty() && file.exists() && !file.isDir())
            return true;
        hint = path;
        return false;
    }
    // Tested after the image kinds: a saved image kind is judged by its own path, even if a
    // virtual-machine type is set as well.
    if (IsVmImageKind(h.vmImageType)) {
        const QFileInfo file(gApp.VmImagePath);
        if (!gApp.VmImagePath.isEmpty() && file.exists() && !file.isDir())
            return true;
        hint = gApp.VmImagePath;
        return false;
    }
    if (h.inImage)
        return true;

    // Look for the saved disk among the connected ones. A disk with a model
    // and a serial number of its own is told by them; without them (or with
    // a twin of the same make and serial) the volume decides: the disks
    // that hold a volume laid out like the saved one and carrying its label,
    // serial or UUID and size. Two that hold one alike in all of that
    // cannot be told apart (reading the wrong one would save its data under
    // the scan's names): the user picks one of them.
    const bool anonymous = h.diskModel.isEmpty() && h.diskSerial.isEmpty();
    // The list belongs to this function and is freed below; the matches keep copies of the
    // numbers, not pointers into it.
    Drive *list = ListConnectedDisks();
    std::vector<SavedSourceCandidate> matches;
    bool optical = false;
    for (Drive *drive = list; drive && !optical; drive = drive->Next) {
        const DiskRecord *disk = drive->Disk();
        if (!disk)
            continue;
        const DiskIdentity *identity = disk->Identity;
        bool match = false;
        if (drive->Kind == DriveKindFixedDisk) {
            // A fixed disk must agree in model, serial, firmware and size, and one without an
            // identity record never matches.
            match = identity && TextField(identity->Model, 128) == h.diskModel
                    && TextField(identity->Serial, 128) == h.diskSerial
                    && TextField(identity->Firmware, 9) == h.diskFirmware && identity->AtaSectors == h.diskSize;
        } else if (drive->Kind == DriveKindRemovableDisk) {
            // A removable disk without an identity record matches by its size alone; with one,
            // model and serial must agree too.
            match = quint64(disk->SectorCount) == h.diskSize
                    && (!identity
                        || (TextField(identity->Model, 128) == h.diskModel
                            && TextField(identity->Serial, 128) == h.diskSerial));
        } else if (drive->Kind == DriveKindOpticalDisc) {
            if (quint64(disk->SectorCount) == h.diskSize) {
                driveNumber = disk->DriveNumber;
                optical = true;
            }
            continue;
        }
        if (match)
            matches.push_back({disk->DriveNumber, disk->SectorUnits ? disk->SectorUnits : 1u, QString(), QString()});
    }
    while (list) {
        // The successor is read before the drive is freed, as its link goes with it.
        Drive *next = list->Next;
        FreeDrive(list);
        list = next;
    }
    if (optical)
        return true;

    // One disk of its own model and serial is the one; otherwise the disks
    // that hold the volume (without a volume check, the first that matches).
    std::vector<SavedSourceCandidate> holders;
    // The volume check is skipped for a single match with a model or serial. Two sticks with the
    // same serial are both checked, and so is a lone match saved without either text.
    if ((!anonymous && matches.size() == 1) || !holdsVolume) {
        if (!matches.empty())
            holders.push_back(matches.front());
    } else {
        for (const SavedSourceCandidate &m : matches) {
            if (holdsVolume(m.driveNumber, m.sectorUnits))
                holders.push_back(m);
        }
    }
    if (holders.size() > 1) {
        // Taken through the accessor, which locks for itself; the lock must not be held here.
        const QString chosen = ChosenSavedSource();
        for (SavedSourceCandidate &c : holders) {
            c.node = DriveNodePath(c.driveNumber);
            if (!chosen.isEmpty() && SameNode(c.node, chosen)) {
                sectorUnits = c.sectorUnits;
                driveNumber = c.driveNumber;
                return true;
            }
            c.description = platform::IdentityOfDeviceNode(c.node).Description();
            // Drive numbers of disks count from 0x80, so 0x82 is shown as "Disk 2".
            if (c.description.isEmpty())
                c.description = QCoreApplication::translate("NTFileSys", "Disk %1").arg(int(c.driveNumber) - 0x80);
        }
        // The list is published only once each entry has its node and description. The hint is
        // left untouched, which tells a pending choice from a missing source.
        QMutexLocker lock(&gChoiceLock);
        gCandidates = holders;
        return false;
    }
    if (holders.size() == 1) {
        sectorUnits = holders.front().sectorUnits;
        driveNumber = holders.front().driveNumber;
        return true;
    }

    // Reached when no disk qualified. With neither text saved, the hint is the translated
    // "(Untitled Disk)"; with a model alone, that text stands in the serial's place after it.
    const QString model = EightBitFieldText(h.diskModel.constData(), int(h.diskModel.size()));
    QString serial = EightBitFieldText(h.diskSerial.constData(), int(h.diskSerial.size()));
    if (serial.isEmpty())
        serial = QCoreApplication::translate("NTFileSys", "Untitled Disk");
    hint = model.isEmpty() ? QStringLiteral("(") + serial + QLatin1Char(')')
                           : model + QStringLiteral(" (") + serial + QLatin1Char(')');
    return false;
}
