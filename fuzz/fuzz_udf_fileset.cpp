// The UDF reader on arbitrary discs: anchor, descriptor sequence, partition
// maps, VAT, metadata file, file set, file entries, allocation descriptors
// (continuations among them) and file identifiers, with the older sessions
// of a history chain. The first input byte chooses: bit 0 the drive names a
// history chain at sector 20, bit 1 the session's last track is open. The
// rest is records of a 4-byte little-endian sector number and the 2048
// bytes of that sector; sectors no record gives read as zeros, and the
// disc ends after the highest one given (at most 16384 sectors). The disc
// is written to a sparse image under /dev/shm and read through the image
// device, as a drive's sectors are. An anchor at sector 64, 128 or 512
// naming itself as block 256 makes a volume of 512, 1024 or 4096-byte
// blocks.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/UDFileSys.h"

#include "platform/DiscImageDevice.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cstdint>
#include <string>

#include <unistd.h>

namespace {

// The image of this process, removed at its end.
struct ShmImage
{
    QString path = QStringLiteral("/dev/shm/fuzz_udf_fileset_%1.iso").arg(getpid());
    ~ShmImage() { QFile::remove(path); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr quint32 kMaxSectors = 16384;
    constexpr size_t kRecord = 4 + 2048;
    if (size < 1 + kRecord || size > (1u << 20))
        return 0;
    const quint8 choice = data[0];
    static ShmImage image;
    QFile file(image.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    quint32 end = 0;
    for (size_t at = 1; at + kRecord <= size; at += kRecord) {
        const quint32 sector = ReadLittleEndian32(data + at);
        if (sector >= kMaxSectors)
            continue;
        file.seek(qint64(sector) * 2048);
        file.write(reinterpret_cast<const char *>(data + at + 4), 2048);
        end = qMax(end, sector + 1);
    }
    file.close();
    QString error;
    gApp.OpticalDriveHandle = platform::DiscImageDevice::Open(image.path, &error);
    if (!gApp.OpticalDriveHandle)
        return 0;

    CCDInfo info;
    OpticalDriveRecord drive;
    drive.DiscSectors = end;
    if (choice & 1) {
        drive.PointerMarkerFound = 1;
        drive.PointerLocation = 20;
        drive.PointerLength = 300;
    }
    info.SelectedDrive = &drive;
    CDFilesys reader(&info);
    gApp.ScanStopRequested = 0;
    reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    reader.CurrentScanSession = reader.ScanSessions.back().get();
    DiscSessionRecord &session = reader.CurrentScanSession->Session;
    session.SessionEnd = end;
    session.SessionState = (choice & 2) ? 1 : 3;
    session.LastRecorded = end ? end - 1 : 0;

    UDFileSys udf;
    udf.RunScan(&reader);
    udf.ResetScanData();
    // The extent nodes made are read back as the saving engine would.
    for (const DiscExtentNode *node = info.ExtentListHead; node; node = node->Next)
        reader.BuildSectorList(node->FileKey, qint64(node->TotalLength), true, 0);
    info.FreeDriveList();
    reader.ResetScanData(); // lets go of the drive handle too
    return 0;
}
