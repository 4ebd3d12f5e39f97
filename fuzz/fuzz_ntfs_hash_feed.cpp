// The NTFS reader's data walks on arbitrary bytes, as the hashing (and the
// saver) use them. The input after a five-byte head is a small volume image
// (4096-byte clusters, its $MFT in clusters 1 to 4). Head: options (bit 0
// the form: run records taken from the image's first bytes, or a found
// file's entry fed through FeedFileContent; bit 1 compressed; bit 2 found by
// its content; bit 3 the camera-movie mark; bit 4 deleted; bit 5 4096-byte
// sectors; bit 6 stop at unreadable sectors), the file's size (16 bits, in
// 16-byte steps), the record number or run-record count, the camera code.
// What the sink gets must add up to what the walk reports, never more than
// the size (a resident value: its record; a split movie: its boxes), and a
// whole walk of run records feeds exactly the size.
#include "core/GlobalApp.h"
#include "fuzz/FuzzTempImage.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}


constexpr size_t kHead = 5;
constexpr quint32 kClusterBytes = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kHead || size > kHead + 256 * 1024)
        return 0;
    static FuzzTempImage image("fuzz_ntfs_hash_feed");
    if (image.fd < 0)
        return 0;
    const quint8 options = data[0];
    const quint64 fileSize = quint64(data[1] | (data[2] << 8)) * 16;
    std::vector<quint8> bytes(std::max<size_t>(size - kHead, 16 * kClusterBytes), 0);
    std::memcpy(bytes.data(), data + kHead, size - kHead);
    if (ftruncate(image.fd, 0) != 0 || pwrite(image.fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
        return 0;

    static NTFileSys reader;
    reader.InitScanState();
    const quint32 units = (options & 0x20) ? 8 : 1;
    reader.SetReadContext(0, 1, image.path.c_str(), units);
    reader.SectorsPerCluster = quint16(kClusterBytes / (units * 512));
    reader.VolumeSectors = qint64(bytes.size() / (units * 512));
    reader.MftRecordBytes = 1024;
    reader.RecordsPerRead = units == 8 ? 4 : 1;
    // The $MFT: clusters 1 to 4.
    RunRecord mft{0, 4, 1, 1, 'S'};
    reader.MftRunList = QByteArray(reinterpret_cast<const char *>(&mft), sizeof mft);
    reader.MftRunCount = 1;

    quint64 seen = 0;
    const ContentSink sink = [&seen](const quint8 *d, quint32 n) {
        Check(d != nullptr && n > 0);
        seen += n;
        return true;
    };
    ContentFeedResult result;
    if (!(options & 1)) {
        const bool compressed = options & 2;
        const int recordBytes = compressed ? kCompressedRunRecordBytes : kRunRecordBytes;
        const QByteArray runs(reinterpret_cast<const char *>(bytes.data()), data[3] * recordBytes);
        result = reader.WalkRunContent(runs, compressed, fileSize, sink, options & 0x40);
        Check(result.fed <= fileSize && (!result.Whole() || result.fed == fileSize));
    } else {
        FoundEntry entry{};
        entry.id = data[3];
        entry.location = data[3] % 16;
        entry.size = fileSize;
        entry.attributes = kAttrFile;
        entry.fsKind = FsNtfs;
        entry.entryFlags = quint8(((options & 2) ? kEntryCompressedOrFatChain : 0)
                                  | ((options & 4) ? kEntryRemnantOrSignature : 0)
                                  | ((options & 0x10) ? kEntryDeleted : 0));
        entry.detailFlags = (options & 8) ? 0x40 : 0;
        entry.rawDetail = data[4];
        reader.HashLogSourceKind = 4;
        reader.HashLogRemovable = 1;
        // The saver's form goes on past unreadable sectors, the hasher's stops.
        result = reader.FeedFileContent(entry, sink, options & 0x40);
        // Only a split movie is not bounded by its size (its boxes are);
        // a resident value by its record.
        if ((options & 0x0C) != 0x0C)
            Check(result.fed <= std::max<quint64>(fileSize, reader.MftRecordBytes));
    }
    Check(seen == result.fed);
    reader.ResetScanData();
    return 0;
}
