// The directory walk of an ISO 9660 volume on arbitrary sectors. The first
// input byte chooses: bit 0 Joliet names, bit 1 Rock Ridge names; the rest
// is the disc from sector 0, whose bytes 132-189 stand where a volume
// descriptor keeps its path table places and root directory record. The
// path table, the root, every directory below it (ancestors named again,
// records of length 0 or running past their sector, names past their
// record, continuation areas anywhere), the three sector tests on every
// sector, and the damaged-media and broken-directory searches over the
// disc as one session (bits 2-3: the name kind they look for) must end
// without a crash or a hang.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/optical/CDFilesys.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 + 190 || size > (1u << 20))
        return 0;
    const quint8 choice = data[0];
    QByteArray disc(reinterpret_cast<const char *>(data + 1), int(size - 1));
    disc.append(QByteArray(int((2048 - disc.size() % 2048) % 2048), '\0'));

    CDFilesys reader(nullptr);
    reader.ReadBlocks = [&disc](quint32 first, quint32 count, QByteArray *out) {
        if ((quint64(first) + count) * 2048 > quint64(disc.size()))
            return false;
        *out = disc.mid(int(first * 2048), int(count * 2048));
        return true;
    };
    gApp.ScanStopRequested = 0;

    const auto *d = reinterpret_cast<const quint8 *>(disc.constData());
    IsoVolumeBlock volume;
    volume.kind = (choice & 1) ? 2 : 1;
    volume.pathTableSize = ReadLittleEndian32(d + 132);
    volume.pathTableL = ReadLittleEndian32(d + 140);
    volume.pathTableM = ReadBigEndian32(d + 148);
    std::memcpy(volume.rootRecord, d + 156, sizeof volume.rootRecord);
    reader.ReadVolumeTree(volume, (choice & 2) != 0);

    for (int s = 0; s * 2048 < disc.size(); ++s) {
        quint32 length = 0;
        quint8 kind = 0;
        PathTableFind find;
        reader.CheckDirectorySector(d + s * 2048, 2048, quint32(s), &length, &kind);
        CDFilesys::CheckRootDirectorySector(d + s * 2048, 2048, quint32(s), &kind);
        reader.CheckPathTableSector(d + s * 2048, 2048, quint32(s), &find);
    }
    CDFilesys::FreeVolumeLists(volume);

    reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    reader.CurrentScanSession = reader.ScanSessions.back().get();
    DiscSessionRecord &session = reader.CurrentScanSession->Session;
    session.SessionEnd = quint32(disc.size() / 2048);
    session.SessionLength = session.SessionEnd + 1;
    const quint8 nameKind = (choice >> 2) % 3;
    if (reader.SearchDamagedMedia(nameKind) == 0)
        reader.SearchBrokenDirectories(nameKind);
    reader.BrokenDirectoryCount = 1;
    reader.SearchBrokenDirectories(0);
    reader.ResetScanData();
    return 0;
}
