// The ASF rebuild over arbitrary bytes in memory: the header scan, the
// send-time reading and the packet copy. A rebuilt file must be whole: its
// header object, then a data object that runs to the end and holds whole
// packets, and a File Size that is the file's length.
#include "VideoRebuildFuzzJob.h"
#include "core/ByteOrder.h"
#include "video_repair/engine/AsfRebuild.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoRebuildFuzzJob fuzz;
    if (!fuzz.Take(data, size))
        return 0;
    quint32 sendTime = 0;
    AsfPacketSendTime(data + 1, quint32(std::min<size_t>(size - 1, 64)), &sendTime);

    const AsfHeaderCopies header = ScanAsfHeader(*fuzz.video, nullptr);
    if (!header.Complete())
        return 0;
    fuzz.Begin(QStringLiteral("fuzz.wmv"));
    if (RebuildAsfVideo(fuzz.job, header, *fuzz.video)) {
        const QByteArray out = fuzz.Output(QStringLiteral("fuzz.wmv"));
        const char *b = out.constData();
        const quint64 headerSize = out.size() >= 30 ? ReadLittleEndian64(b + 16) : 0;
        if (headerSize < 30 || headerSize + 50 > quint64(out.size()))
            std::abort();
        const quint64 packets = quint64(out.size()) - headerSize - 50;
        if (ReadLittleEndian64(b + headerSize + 16) != packets + 50 || packets % header.packetSize != 0
            || ReadLittleEndian64(b + 30 + 40) != quint64(out.size()))
            std::abort();
    }
    fuzz.End();
    return 0;
}
