// The multisession history chain on arbitrary sectors. The input is the
// disc from sector 16 on (the sectors before it read as zeros) and the walk
// starts at sector 16: entries of any length (0, past the sector end, past
// the disc), links to any sector (itself, each other, long chains), "CES"
// entries embedding any descriptor, whose volume and tree are listed, must
// end without a crash or a hang.
#include "core/GlobalApp.h"
#include "fs/optical/CDFilesys.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 16 || size > (1u << 18))
        return 0;
    QByteArray disc(reinterpret_cast<const char *>(data), int(size));
    disc.append(QByteArray(int((2048 - disc.size() % 2048) % 2048), '\0'));
    const quint64 sectors = 16 + quint64(disc.size()) / 2048;

    CDFilesys reader(nullptr);
    reader.ReadBlocks = [&disc, sectors](quint32 first, quint32 count, QByteArray *out) {
        if (quint64(first) + count > sectors)
            return false;
        out->clear();
        for (quint32 s = first; s < first + count; ++s)
            out->append(s < 16 ? QByteArray(2048, '\0') : disc.mid(int((s - 16) * 2048), 2048));
        return true;
    };
    gApp.ScanStopRequested = 0;
    reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    reader.CurrentScanSession = reader.ScanSessions.back().get();
    reader.CurrentScanSession->Session.SessionEnd = quint32(sectors - 1);
    reader.ReadHistoryChain(16);
    reader.ResetScanData();
    return 0;
}
