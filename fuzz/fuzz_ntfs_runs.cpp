// The run decoders on arbitrary mapping pairs. Input: one byte of options
// (append, sectors per cluster, sector size), two bytes of start offset, the
// record. Plain and compressed decoding into a small caller buffer (to meet
// its limit), the shared growing buffer and the list form; the records
// written must be whole and the counts consistent.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static NTFileSys reader;
    const bool append = data[0] & 1;
    reader.SectorsPerCluster = quint16(1u << ((data[0] >> 1) & 7));
    reader.SectorUnits = (data[0] & 0x10) ? 8 : 1;
    const quint16 start = quint16(data[1] | (data[2] << 8));
    const quint32 bound = reader.RecordBound();
    std::vector<quint8> original(bound, 0);
    std::memcpy(original.data(), data + 3, std::min<size_t>(size - 3, bound));
    // A record header that passes the fixup, so the decoders are reached.
    if (data[0] & 0x20)
        std::memcpy(original.data(), "FILE0", 5);
    std::unique_ptr<quint8[]> record(new quint8[bound]);

    for (int form = 0; form < 2; ++form) {
        const quint32 recordBytes = form ? kCompressedRunRecordBytes : kRunRecordBytes;
        const quint32 capacity = 40 * recordBytes;
        std::unique_ptr<quint8[]> buffer(new quint8[capacity]);
        std::memcpy(record.get(), original.data(), bound);
        quint16 offset = start;
        quint32 count = 0;
        NTFileSys::RunDecodeReport report;
        if (form == 0)
            reader.DecodeRunListInto(record.get(), &offset, &count, append, buffer.get(), capacity,
                                     (data[0] & 0x40) ? &report : nullptr);
        else
            reader.DecodeCompressedRunListInto(record.get(), &offset, &count, append, buffer.get(), capacity,
                                               (data[0] & 0x40) ? &report : nullptr);
        Check(count * recordBytes <= capacity);

        // The shared buffer, started small so that it must grow.
        gApp.FreeRunListBuffer();
        gApp.RunListBufferSize = 64;
        std::memcpy(record.get(), original.data(), bound);
        offset = start;
        count = 0;
        if (form == 0)
            reader.DecodeRunList(record.get(), &offset, &count, append);
        else
            reader.DecodeCompressedRunList(record.get(), &offset, &count, append);
        Check(count * recordBytes <= gApp.RunListBufferSize || count == 0);
        gApp.FreeRunListBuffer();
    }
    quint64 covered = 0;
    std::memcpy(record.get(), original.data(), bound);
    reader.DecodeRunListNodes(record.get(), start, &covered);
    return 0;
}
