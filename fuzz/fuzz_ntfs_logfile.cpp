// The $LogFile walk and the rebuilding on arbitrary record pages behind a
// one-run journal. Input: one byte of options (sectors per cluster, sector
// size, number of empty deleted files, attribute kind), eight bytes per
// file (record, its cluster, VCN and block, run-list offset), then the
// record pages. The file nodes must come back with run-record blocks of
// exactly their record count, and the shared decoder buffer released.
#include "core/GlobalApp.h"
#include "fs/ntfs/LogFileParser.h"
#include "fs/ntfs/NTFileSys.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr quint32 kLogCluster = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static NTFileSys reader;
    const quint8 options = data[0];
    const quint16 clusterSectors = quint16(1u << (options & 3));          // 1 to 8
    const quint32 sectorBytes = (options & 4) ? 4096 : 512;
    const quint32 files = (options >> 3) & 3;
    const quint8 kind = (options >> 5) & 1;
    reader.SectorsPerCluster = clusterSectors;
    reader.SectorUnits = sectorBytes / 512;
    reader.MftRecordBytes = 1024;
    if (size < 1 + 8 * files)
        return 0;

    NtfsEmptyDeletedFile *head = nullptr;
    NtfsEmptyDeletedFile **tail = &head;
    for (quint32 i = 0; i < files; ++i) {
        const uint8_t *f = data + 1 + 8 * i;
        auto *node = new NtfsEmptyDeletedFile;
        node->id = node->record = f[0];
        node->recordCluster = f[1];
        node->recordVcn = f[2];
        node->clusterBlockOffset = f[3];
        node->dataAttributeOffset = quint16(f[4] | (f[5] << 8));
        node->runListOffset = quint16(f[6] | (f[7] << 8));
        node->attributeKind = kind;
        *tail = node;
        tail = &node->next;
    }

    // The journal: 16 KiB before the record pages, whole clusters.
    const size_t pages = size - 1 - 8 * files;
    const quint64 clusterBytes = quint64(clusterSectors) * sectorBytes;
    std::vector<quint8> file(LogFileParser::kRecordAreaBytes + pages, 0xFF);
    std::memcpy(file.data() + LogFileParser::kRecordAreaBytes, data + 1 + 8 * files, pages);
    file.resize(size_t((file.size() + clusterBytes - 1) / clusterBytes * clusterBytes), 0xFF);
    LogFileRun run;
    run.firstCluster = kLogCluster;
    run.lastOffset = quint32(file.size() / clusterBytes - 1);

    const quint64 first = quint64(kLogCluster) * clusterSectors;
    LogFileParser parser(reader);
    parser.Init();
    const bool ready = parser.Setup(&run, clusterSectors, sectorBytes, quint64(1) << 32, head,
                                    [&](quint64 sector, quint8 *buffer, quint32 bytes) {
                                        Check(sector >= first && bytes % sectorBytes == 0);
                                        const quint64 at = (sector - first) * sectorBytes;
                                        Check(at + bytes <= file.size());
                                        std::memcpy(buffer, file.data() + at, bytes);
                                        return true;
                                    });
    if (ready && parser.FindStartPage() && parser.CollectRecords() == 1)
        parser.BuildResults();
    parser.FreeAll();
    parser.FreeTargets();
    Check(!gApp.RunListBuffer);

    const quint32 recordBytes = kind ? kCompressedRunRecordBytes : kRunRecordBytes;
    while (head) {
        NtfsEmptyDeletedFile *next = head->next;
        Check(head->runRecordBlockSize == head->runRecordCount * recordBytes);
        Check((head->runRecords != nullptr) == (head->runRecordCount != 0));
        delete[] head->runRecords;
        delete head;
        head = next;
    }
    return 0;
}
