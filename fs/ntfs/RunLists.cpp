// NTFS run lists: mapping pairs into run records, MFT record location through
// the $MFT run list, whole run lists over extension records, file content
// (plain, sparse, LZNT1-compressed, resident).
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "core/Lznt1.h"
#include "model/FoundEntry.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Serves twice: the starting size of the shared buffer when none was set before, and the ceiling
// for every other buffer DecodeRuns may grow.
constexpr quint32 kRunBufferBytes = 0x800000; // 8 MiB
constexpr quint32 kRunBufferStep = 0x100000;  // shared buffer growth
constexpr quint32 kSharedBufferLimit = 0x40000000;
constexpr quint32 kLocalFirstBytes = 0x10000;
constexpr quint32 kUnitClusters = 16; // LZNT1 compression unit
constexpr quint64 kReadPiece = 4u << 20;

// Little-endian value of `size` bytes: 34 12 gives 0x1234, and size 0 gives 0. The callers refuse
// sizes above 4, since a shift by 32 would be undefined. No sign is extended here.
quint32 ReadField(const quint8 *bytes, unsigned size)
{
    quint32 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value |= quint32(bytes[i]) << (8 * i);
    return value;
}

// Pending events are handled only when the flag is set and the caller runs on the application's
// own thread; on a scan thread this does nothing.
void KeepGuiAlive()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (gApp.KeepGuiResponsive.load() && app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

// Room for the records one mapping pair can produce (three compressed pieces).
template <typename Record>
bool HasRoom(quint32 count, quint32 bytes)
{
    // A pair adds one plain record, so one slot stays spare. In the compressed form a pair can add
    // three: the split-off rest of the previous run, the hole that fills its unit, and the hole
    // that remains.
    if (sizeof(Record) == sizeof(RunRecord))
        return (quint64(count) + 2) * sizeof(RunRecord) < bytes;
    return (quint64(count) + 3) * sizeof(CompressedRunRecord) <= bytes;
}

// The shared buffer grows by 1 MiB a step, any other doubles from at least 64 KiB (0, 64 KiB, 128
// KiB and so on), both up to `limit`. On failure the old block and its size stay valid and still
// belong to the caller. On success the block may have moved, so pointers into it are stale.
bool Grow(quint8 **buffer, quint32 *bytes, quint32 limit, bool shared)
{
    if (*bytes >= limit)
        return false;
    quint64 wanted = shared ? quint64(*bytes) + kRunBufferStep : qMax<quint64>(quint64(*bytes) * 2, kLocalFirstBytes);
    wanted = qMin<quint64>(wanted, limit);
    auto *grown = static_cast<quint8 *>(std::realloc(*buffer, size_t(wanted)));
    if (!grown)
        return false;
    // realloc leaves the added bytes undefined; starting from a null buffer of size 0, this clears
    // the whole block.
    std::memset(grown + *bytes, 0, size_t(wanted - *bytes));
    *buffer = grown;
    *bytes = quint32(wanted);
    return true;
}

// The caller has checked HasRoom. Copying bytes lets the record stand at any address, whatever the
// alignment of the buffer.
void PutPlain(quint8 *buffer, quint32 index, quint32 length, quint32 field, quint8 size, quint8 tag)
{
    RunRecord r{0, length, field, size, tag};
    std::memcpy(buffer + size_t(index) * sizeof(RunRecord), &r, sizeof r);
}

CompressedRunRecord GetCompressed(const quint8 *buffer, quint32 index)
{
    CompressedRunRecord r;
    std::memcpy(&r, buffer + size_t(index) * sizeof r, sizeof r);
    return r;
}

void PutCompressed(quint8 *buffer, quint32 index, const CompressedRunRecord &r)
{
    std::memcpy(buffer + size_t(index) * sizeof r, &r, sizeof r);
}

} // namespace

// --- Decoders -------------------------------------------------------------------------------

template <typename Record>
quint64 NTFileSys::DecodeRuns(quint8 *record, quint16 *offset, quint32 *count, bool append, quint8 **buffer,
                              quint32 *bufferBytes, bool growable, RunDecodeReport *report)
{
    // The record type alone selects the layout. `*count` is both input and output: new records go
    // in at that index, so a caller starting a new list passes 0.
    constexpr bool compressed = sizeof(Record) == sizeof(CompressedRunRecord);
    if (!record || !offset || !count || !buffer || !bufferBytes)
        return 0;
    // Passing a report skips the fixup, so the record is then read as it stands.
    if (!report && !ApplyRecordFixup(record))
        return 0;
    const quint32 bound = RecordBound();
    quint32 at = *offset;
    // An offset outside the record or an empty list changes neither `*offset` nor `*count`.
    if (at >= bound || record[at] == 0)
        return 0;
    // The address of the pointer, not the block it points to, tells the shared buffer apart: it
    // may grow to 1 GiB, others to 8 MiB.
    const bool shared = buffer == &gApp.RunListBuffer;
    const quint32 limit = shared ? kSharedBufferLimit : kRunBufferBytes;

    quint64 covered = 0;
    bool abnormal = false;
    bool first = true;
    for (;;) {
        // The low half of the header counts the length bytes, the high half the offset bytes. For
        // 31 10 00 40 01 that is a run of 16 clusters with the offset field 0x014000, and the next
        // pair starts 5 bytes on.
        const quint8 header = record[at];
        const unsigned lengthBytes = header & 0x0F;
        const unsigned fieldBytes = header >> 4;
        // Four bytes are the most ReadField can hold. No offset bytes is valid and means a sparse
        // run. The last test keeps the whole pair inside the record before any of it is read.
        if (lengthBytes < 1 || lengthBytes > 4 || fieldBytes > 4 || at + 1 + lengthBytes + fieldBytes > bound) {
            abnormal = true;
            break;
        }
        // Room is made before the pair is read. If that fails, `at` has not moved, so `*offset`
        // ends at the first pair not taken, and the list does not count as abnormal.
        if (!*buffer || !HasRoom<Record>(*count, *bufferBytes)) {
            if (!growable || !Grow(buffer, bufferBytes, limit, shared) || !HasRoom<Record>(*count, *bufferBytes))
                break; // full: keep what was decoded
        }
        quint32 length = ReadField(record + at + 1, lengthBytes);
        const quint32 field = ReadField(record + at + 1 + lengthBytes, fieldBytes);
        // In NTFS the first pair of a list holds an absolute cluster and later ones a signed
        // distance from the run before. The tag keeps that difference, and with `append` each
        // further list starts with 'S' again.
        const quint8 tag = first ? 'S' : 'M';
        first = false;
        covered += quint64(length) * SectorsPerCluster;

        // The offset is stored raw together with its byte count; turning it into a cluster is left
        // to ApplyRunPosition. A byte count of 0 keeps a hole recognisable.
        if (!compressed) {
            PutPlain(*buffer, (*count)++, length, field, quint8(fieldBytes), tag);
        } else if (fieldBytes != 0) {
            PutCompressed(*buffer, (*count)++, CompressedRunRecord{length, field, quint8(fieldBytes), tag, 0, 0});
        } else {
            // A sparse run after data closes a compression unit: the data
            // clusters of that unit hold LZNT1, the sparse ones its rest.
            quint32 held = 0; // data clusters of the unit before this run
            if (*count > 0) {
                // The previous record matters only if it holds data. After another hole there is
                // nothing to pair with, and `held` stays 0.
                CompressedRunRecord prev = GetCompressed(*buffer, *count - 1);
                if (prev.offsetSize != 0) {
                    // Full units at the front of a long run are stored uncompressed; only the
                    // remainder belongs to the unit this hole closes. A run of 20 clusters is cut
                    // to 16, and a new record of 4 is marked compressed. A run of 32 leaves no
                    // remainder and stays as it is.
                    if (prev.length > kUnitClusters) {
                        const quint32 rest = prev.length % kUnitClusters;
                        if (rest != 0) {
                            const quint32 kept = prev.length - rest;
                            prev.length = kept;
                            PutCompressed(*buffer, *count - 1, prev);
                            PutCompressed(*buffer, (*count)++,
                                          CompressedRunRecord{rest, prev.offsetField + kept, 0, 'M', 1, 0});
                            held = rest;
                        }
                    } else if (prev.length < kUnitClusters) {
                        // A run shorter than a unit is compressed as a whole, so its record is
                        // marked in place. One of exactly 16 clusters takes neither branch: it is
                        // a full unit stored uncompressed.
                        prev.compressed = 1;
                        PutCompressed(*buffer, *count - 1, prev);
                        held = prev.length;
                    }
                }
            }
            // The hole reaches beyond the unit and is split. With 4 clusters held and a hole of
            // 28, the first 12 complete the compressed unit and the other 16 become a true hole,
            // which reads as zeros.
            if (held != 0 && kUnitClusters - held < length) {
                PutCompressed(*buffer, (*count)++, CompressedRunRecord{kUnitClusters - held, 0, 0, 0, 1, 0});
                length -= kUnitClusters - held;
                PutCompressed(*buffer, (*count)++, CompressedRunRecord{length, 0, 0, tag, 0, 1});
            } else if (held != 0) {
                // The hole ends with the unit or before it, such as 12 clusters after 4 held, so
                // all of it belongs to the compressed unit.
                PutCompressed(*buffer, (*count)++, CompressedRunRecord{length, 0, 0, tag, 1, 0});
            } else {
                PutCompressed(*buffer, (*count)++, CompressedRunRecord{length, 0, 0, tag, 0, 1});
            }
        }

        at += 1 + lengthBytes + fieldBytes;
        // A list has to end with a zero byte inside the record. Reaching the bound first counts as
        // damage, and the test also guards the read of the next header.
        if (at >= bound) {
            abnormal = true;
            break;
        }
        if (record[at] == 0)
            break;
    }
    *offset = quint16(qMin<quint32>(at, 0xFFFF));
    // A damaged single list is dropped whole. With `append` the count also covers lists from
    // earlier records, so those stay, along with the runs decoded before the damage.
    if (abnormal && !append) {
        *count = 0;
        covered = 0;
    }
    // The size is reported too, because the buffer may have grown during the call.
    if (report) {
        report->bufferSize = *bufferBytes;
        report->coveredSectors = covered;
    }
    return covered;
}

// Decodes into the shared buffer, allocating it on first use with the size already set in gApp or
// else 8 MiB. The buffer stays allocated afterwards. A later call may move it while growing, so a
// pointer into it must not be kept across calls.
quint64 NTFileSys::DecodeRunList(quint8 *record, quint16 *offset, quint32 *count, bool append,
                                 RunDecodeReport *report)
{
    if (!gApp.RunListBuffer) {
        gApp.RunListBufferSize = gApp.RunListBufferSize ? gApp.RunListBufferSize : kRunBufferBytes;
        gApp.RunListBuffer = static_cast<quint8 *>(std::calloc(gApp.RunListBufferSize, 1));
        if (!gApp.RunListBuffer) {
            // With the size back at 0, the next attempt starts from the default again.
            gApp.RunListBufferSize = 0;
            return 0;
        }
    }
    return DecodeRuns<RunRecord>(record, offset, count, append, &gApp.RunListBuffer, &gApp.RunListBufferSize, true,
                                 report);
}

// Uses the same shared buffer as DecodeRunList but with the larger record. Records are placed by
// index times record size, so the two kinds must not be appended to one list.
quint64 NTFileSys::DecodeCompressedRunList(quint8 *record, quint16 *offset, quint32 *count, bool append,
                                           RunDecodeReport *report)
{
    if (!gApp.RunListBuffer) {
        gApp.RunListBufferSize = gApp.RunListBufferSize ? gApp.RunListBufferSize : kRunBufferBytes;
        gApp.RunListBuffer = static_cast<quint8 *>(std::calloc(gApp.RunListBufferSize, 1));
        if (!gApp.RunListBuffer) {
            gApp.RunListBufferSize = 0;
            return 0;
        }
    }
    return DecodeRuns<CompressedRunRecord>(record, offset, count, append, &gApp.RunListBuffer,
                                           &gApp.RunListBufferSize, true, report);
}

// Decodes into the caller's fixed buffer. `&buffer` is the address of the local parameter, so it
// never matches the shared buffer, and growth is off: a full buffer ends the list early with the
// records that fitted.
quint64 NTFileSys::DecodeRunListInto(quint8 *record, quint16 *offset, quint32 *count, bool append, quint8 *buffer,
                                     quint32 bufferBytes, RunDecodeReport *report)
{
    if (!buffer)
        return 0;
    return DecodeRuns<RunRecord>(record, offset, count, append, &buffer, &bufferBytes, false, report);
}

// Same rules as DecodeRunListInto; a pair is taken only while three more compressed records fit.
quint64 NTFileSys::DecodeCompressedRunListInto(quint8 *record, quint16 *offset, quint32 *count, bool append,
                                               quint8 *buffer, quint32 bufferBytes, RunDecodeReport *report)
{
    if (!buffer)
        return 0;
    return DecodeRuns<CompressedRunRecord>(record, offset, count, append, &buffer, &bufferBytes, false, report);
}

// All or nothing: a damaged list gives an empty vector and leaves `*covered` alone. The sectors
// are added to `*covered`, not stored, so a caller can sum several records but must start it at a
// known value. No fixup is applied here, so the caller does that first.
std::vector<RunRecord> NTFileSys::DecodeRunListNodes(quint8 *record, quint16 offset, quint64 *covered)
{
    std::vector<RunRecord> runs;
    const quint32 bound = RecordBound();
    quint32 at = offset;
    if (!record || at >= bound || record[at] == 0)
        return runs;
    quint64 sum = 0;
    for (;;) {
        const quint8 header = record[at];
        const unsigned lengthBytes = header & 0x0F;
        const unsigned fieldBytes = header >> 4;
        if (lengthBytes < 1 || lengthBytes > 4 || fieldBytes > 4 || at + 1 + lengthBytes + fieldBytes > bound)
            return {};
        const quint32 length = ReadField(record + at + 1, lengthBytes);
        const quint32 field = ReadField(record + at + 1 + lengthBytes, fieldBytes);
        // The argument is evaluated before the vector grows, so the first run still sees it empty
        // and gets 'S'.
        runs.push_back(RunRecord{0, length, field, quint8(fieldBytes), quint8(runs.empty() ? 'S' : 'M')});
        sum += quint64(length) * SectorsPerCluster;
        at += 1 + lengthBytes + fieldBytes;
        if (at >= bound)
            return {};
        if (record[at] == 0)
            break;
    }
    if (covered)
        *covered += sum;
    return runs;
}

// --- Locating MFT records ----------------------------------------------------------------

namespace {

// Borrowed view of packed run records. It owns nothing and holds only until the buffer or the
// reader's list changes; `at` does not check its index.
struct RunListView
{
    const quint8 *data = nullptr;
    quint32 count = 0;
    RunRecord at(quint32 i) const
    {
        RunRecord r;
        std::memcpy(&r, data + size_t(i) * sizeof r, sizeof r);
        return r;
    }
};

// For the shared buffer, `count` is its capacity in records, not the number of runs. A zeroed
// record has length 0, covers no sectors and so cannot be picked by the walks below.
RunListView MftRuns(const NTFileSys &reader, bool shared)
{
    RunListView view;
    if (shared) {
        view.data = gApp.RunListBuffer;
        view.count = gApp.RunListBuffer ? gApp.RunListBufferSize / kRunRecordBytes : 0;
    } else {
        view.data = reinterpret_cast<const quint8 *>(reader.MftRunList.constData());
        const quint32 stored = quint32(reader.MftRunList.size() / kRunRecordBytes);
        // A run count larger than the stored list is cut to it, so the walk cannot leave the
        // array; a count of 0 takes all that is stored.
        view.count = reader.MftRunCount ? qMin(reader.MftRunCount, stored) : stored;
    }
    return view;
}

} // namespace

// Walks the $MFT runs until the one that contains the record. 0 means not found: the number is too
// large, the runs end first, or the record falls into a hole or on a negative cluster.
quint64 NTFileSys::GetMftRecordSector(quint32 recordNumber, quint64 *second, bool useSharedBuffer)
{
    if (second)
        *second = 0;
    if (VolumeSectors && recordNumber > VolumeSectors)
        return 0;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    // A sector larger than a record would give 0, hence the minimum of 1. For several records in
    // one sector ReadMftRecord uses GetMftRecordPosition instead.
    const quint64 recordSectors = qMax<quint32>(MftRecordBytes / sectorBytes, 1u);
    const quint64 target = quint64(recordNumber) * recordSectors;
    const RunListView runs = MftRuns(*this, useSharedBuffer);

    qint64 cluster = 0;
    quint64 before = 0;
    for (quint32 i = 0; i < runs.count; ++i) {
        const RunRecord run = runs.at(i);
        // The position has to be followed through every run, even those passed over, because later
        // offsets build on it.
        cluster = ApplyRunPosition(cluster, run.tag, run.offsetField, run.offsetSize);
        const quint64 runSectors = quint64(run.length) * SectorsPerCluster;
        // Example with 1024-byte records on 512-byte sectors, 8 to a cluster: record 100 starts at
        // MFT sector 200. A first run of 20 clusters covers 160, so the record lies 40 sectors
        // into the second run.
        if (target < before + runSectors) {
            if (run.offsetSize == 0 || cluster < 0)
                return 0;
            const quint64 sector = ClusterToSector(quint64(cluster)) + (target - before);
            // A two-sector record whose first half is the run's last sector:
            // its second half begins the next run.
            if (second && recordSectors == 2 && before + runSectors - target == 1 && i + 1 < runs.count) {
                // With runs of one-sector clusters and a first run of 5, record 2 starts at sector
                // 4 and is cut here. If the next run is a hole or empty, `*second` stays 0.
                const RunRecord next = runs.at(i + 1);
                const qint64 nextCluster = ApplyRunPosition(cluster, next.tag, next.offsetField, next.offsetSize);
                if (next.offsetSize != 0 && next.length != 0 && nextCluster >= 0)
                    *second = ClusterToSector(quint64(nextCluster));
            }
            return sector;
        }
        before += runSectors;
    }
    return 0;
}

// The counterpart of GetMftRecordSector for sectors that hold several 1024-byte records: returns
// the sector and puts the record's place inside it into `*byteOffset`. It counts in 512-byte
// units, two to a record, and 0 again means not found.
quint64 NTFileSys::GetMftRecordPosition(quint32 recordNumber, quint16 *byteOffset, bool useSharedBuffer)
{
    if (byteOffset)
        *byteOffset = 0;
    const quint32 mode = qMax<quint32>(RecordsPerRead, 1u);
    const quint64 units = qMax(SectorUnits, 1u);
    const quint64 target = quint64(recordNumber) * 2;
    const RunListView runs = MftRuns(*this, useSharedBuffer);

    qint64 cluster = 0;
    quint64 before = 0; // 512-byte units
    for (quint32 i = 0; i < runs.count; ++i) {
        const RunRecord run = runs.at(i);
        cluster = ApplyRunPosition(cluster, run.tag, run.offsetField, run.offsetSize);
        const quint64 runUnits = quint64(run.length) * SectorsPerCluster * units;
        if (target < before + runUnits) {
            if (run.offsetSize == 0 || cluster < 0)
                return 0;
            // `before / 2` is the number of records in the earlier runs. With 4 records to a
            // sector, record 10 of the first run lies in the run's third sector (10 / 4 = 2) at
            // byte 2048 (10 % 4 = 2).
            const quint64 inRun = recordNumber - before / 2;
            if (byteOffset)
                *byteOffset = quint16((inRun % mode) * 1024);
            return ClusterToSector(quint64(cluster)) + inRun / mode;
        }
        before += runUnits;
    }
    return 0;
}

// --- Sizes ------------------------------------------------------------------------------------

quint32 NTFileSys::GetRunListLength(quint8 *record, FileRecordInfo *info, quint32 *firstCluster)
{
    // Sums the clusters of a list that is neither compressed nor encrypted. A hole, a damaged pair
    // or a missing end mark gives 0, though `*firstCluster` may already be set by then.
    if (firstCluster)
        *firstCluster = 0;
    if (!info || !ApplyRecordFixup(record) || info->attributeKind != 0)
        return 0;
    const quint32 bound = RecordBound();
    quint32 at = info->dataOffset;
    quint64 total = 0;
    bool first = true;
    while (at < bound) {
        const quint8 header = record[at];
        // An empty list and a sum beyond 32 bits both give 0.
        if (header == 0)
            return total <= 0xFFFFFFFFu && !first ? quint32(total) : 0;
        const unsigned lengthBytes = header & 0x0F;
        const unsigned fieldBytes = header >> 4;
        if (lengthBytes < 1 || lengthBytes > 4 || fieldBytes < 1 || fieldBytes > 4
            || at + 1 + lengthBytes + fieldBytes > bound)
            return 0;
        total += ReadField(record + at + 1, lengthBytes);
        if (first && firstCluster)
            *firstCluster = ReadField(record + at + 1 + lengthBytes, fieldBytes);
        first = false;
        at += 1 + lengthBytes + fieldBytes;
        // The offset in `info` moves along with the walk and ends on the closing zero byte, so a
        // second call with the same `info` returns 0.
        info->dataOffset = quint16(at);
    }
    return 0;
}

// The first pair's offset is absolute, so its raw field is already the cluster number. An empty or
// damaged list and one that starts with a hole give 0.
quint32 NTFileSys::GetFirstRunLcn(quint8 *record, quint16 runListOffset)
{
    if (!ApplyRecordFixup(record))
        return 0;
    const quint32 bound = RecordBound();
    const quint32 at = runListOffset;
    if (at >= bound || record[at] == 0)
        return 0;
    const unsigned lengthBytes = record[at] & 0x0F;
    const unsigned fieldBytes = record[at] >> 4;
    if (lengthBytes < 1 || lengthBytes > 4 || fieldBytes < 1 || fieldBytes > 4
        || at + 1 + lengthBytes + fieldBytes > bound)
        return 0;
    return ReadField(record + at + 1 + lengthBytes, fieldBytes);
}

// Size of the clusters the list spans, holes included: 3 clusters of 8 sectors at 512 bytes give
// 12288. A damaged list gives 0, not a partial sum.
quint64 NTFileSys::GetRunListByteSize(quint8 *record, quint64 *bytes, quint16 runListOffset)
{
    if (bytes)
        *bytes = 0;
    if (!ApplyRecordFixup(record))
        return 0;
    quint64 covered = 0;
    if (DecodeRunListNodes(record, runListOffset, &covered).empty())
        return 0;
    const quint64 result = covered * qMax(SectorUnits, 1u) * 512u;
    if (bytes)
        *bytes = result;
    return result;
}

// Looks for the unnamed data attribute (type 0x80, name length 0) and remembers its place in
// DataAttributeOffset and DataRunListOffset. True means only that it was found: `*size` stays 0
// when the size field lies outside the record, is negative or exceeds the volume.
bool NTFileSys::GetDataAttribute(quint8 *record, quint64 *size, bool allocated)
{
    if (size)
        *size = 0;
    if (!ApplyRecordFixup(record))
        return false;
    const quint32 bound = RecordBound();
    quint32 at = ReadLittleEndian16(record + 0x14);
    // The bound of 30 attributes ends the walk in a damaged record as well; 0xFF is the end mark.
    for (int i = 0; i < 30; ++i) {
        if (at + 16 > bound)
            return false;
        const quint8 type = record[at];
        if (type == 0xFF)
            return false;
        if (type == 0x80 && record[at + 9] == 0) {
            // Both offsets are set on every find, to 0 if the header is cut off, so none from an
            // earlier record remains.
            DataAttributeOffset = at + 32 <= bound ? quint16(at) : 0;
            DataRunListOffset = at + 32 <= bound ? record[at + 0x20] : 0;
            if (at + 56 >= bound || at + 0x40 > bound)
                return true;
            // In a non-resident header 0x28 holds the allocated size and 0x38 the initialised
            // size.
            const qint64 value = qint64(ReadLittleEndian64(record + at + (allocated ? 0x28 : 0x38)));
            const quint64 sectorBytes = quint64(qMax(SectorUnits, 1u)) * 512u;
            if (value < 0 || (VolumeSectors && quint64(value) / sectorBytes > quint64(VolumeSectors)))
                return true;
            if (size)
                *size = quint64(value);
            return true;
        }
        const quint16 length = ReadLittleEndian16(record + at + 4);
        // A zero length would leave the walk on the same attribute.
        if (length == 0)
            return false;
        at += length;
    }
    return false;
}

// HasAttributeList must already be set for `record`. Adds up the runs of the listed records; one
// that cannot be read or parsed ends the sum, and what was counted so far is returned.
quint64 NTFileSys::GetFileSizeWithAttrList(quint8 *record, quint64 *bytes)
{
    if (bytes)
        *bytes = 0;
    if (!HasAttributeList)
        return 0;
    ExtensionRecordNode *list = GetExtensionRecords(record);
    quint64 covered = 0;
    std::vector<quint8> buffer;
    for (ExtensionRecordNode *node = list; node; node = node->next) {
        quint32 slot = 0;
        if (!ReadMftRecord(node->recordNumber, buffer, &slot))
            break;
        FileRecordInfo info{};
        quint8 *ext = buffer.data() + slot;
        if (!ParseFileRecord(ext, &info))
            break;
        if (info.resident || info.dataOffset == 0)
            continue;
        DecodeRunListNodes(ext, info.dataOffset, &covered);
    }
    // The loop leaves by break, never by return, so the list is freed on each path. The flag is
    // then set again for the base record, whatever parsing the others left in it.
    FreeExtensionRecords(list);
    HasAttributeList = 1;
    const quint64 result = covered * qMax(SectorUnits, 1u) * 512u;
    if (bytes)
        *bytes = result;
    return result;
}

// --- Reading records --------------------------------------------------------------------------

bool NTFileSys::ReadSpan(quint64 sector, quint8 *buffer, quint64 bytes)
{
    // Reads in pieces of at most 4 MiB. A failed piece does not stop the rest, so the buffer gets
    // all that is readable while the result turns false. `bytes` should be whole sectors, as the
    // sector number advances by whole sectors.
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    bool ok = true;
    while (bytes > 0) {
        const quint64 piece = qMin<quint64>(bytes, kReadPiece);
        if (!ReadVolumeSectors(sector, buffer, quint32(piece)))
            ok = false;
        buffer += piece;
        bytes -= piece;
        sector += piece / sectorBytes;
    }
    return ok;
}

// Reads one sector or one record, whichever is larger. A non-zero `second` joins a record whose
// two 512-byte halves lie apart; with other sizes it is ignored.
bool NTFileSys::ReadRecordAt(quint64 sector, quint64 second, std::vector<quint8> &buffer)
{
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 readBytes = qMax(sectorBytes, MftRecordBytes);
    // The zeroed tail of one record length lets a parser start at any slot within the read bytes
    // without leaving the buffer.
    buffer.assign(size_t(readBytes) + RecordBound(), 0);
    if (second && sectorBytes == 512 && MftRecordBytes == 1024) {
        const bool a = ReadVolumeSectors(sector, buffer.data(), 512);
        const bool b = ReadVolumeSectors(second, buffer.data() + 512, 512);
        return a && b;
    }
    return ReadVolumeSectors(sector, buffer.data(), readBytes);
}

// Fills `buffer` with the whole read and sets `*slot` to the record's byte offset in it, so the
// record is at `buffer.data() + *slot`. True only if it carries a file record's signature.
bool NTFileSys::ReadMftRecord(quint32 recordNumber, std::vector<quint8> &buffer, quint32 *slot)
{
    quint64 sector = 0;
    quint64 second = 0;
    *slot = 0;
    // While the $MFT run list is loaded it places every record (the deep
    // scan's pass meets a base record before the extension records that
    // follow it); afterwards the deep scan's locations do.
    if (MftRunCount == 0 && !LocationById.isEmpty()) {
        // Deep scan: the location of that record number, preferring the one
        // filed under the id the deep scan gave it (record - base number).
        const NtfsRecordLocation *found = nullptr;
        // With a base of 1000, record 1024 is filed under id 24. One id can have several
        // locations, so the record number is compared too.
        const auto byId = LocationById.values(recordNumber - BaseRecordNumber);
        for (const NtfsRecordLocation *l : byId) {
            if (l->recordNumber == recordNumber) {
                found = l;
                break;
            }
        }
        if (!found) {
            const auto byRecord = LocationByRecord.values(recordNumber);
            // Qt lists the values of one key with the latest insertion first, so the last is the
            // oldest.
            if (!byRecord.isEmpty())
                found = byRecord.last(); // the first one filed
        }
        if (!found)
            return false;
        sector = found->sector;
        *slot = found->slotOffset;
    } else if (RecordsPerRead <= 1) {
        sector = GetMftRecordSector(recordNumber, &second, false);
    } else {
        quint16 offset = 0;
        sector = GetMftRecordPosition(recordNumber, &offset, false);
        *slot = offset;
    }
    // Both lookups return 0 for a record they cannot place.
    if (sector == 0)
        return false;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint32 readBytes = qMax(sectorBytes, MftRecordBytes);
    // The record being worked on is already in memory and need not be read again, provided number,
    // sector and slot all match. One split over two runs is excluded.
    if (m_recordInHand.bytes && m_recordInHand.number == recordNumber && m_recordInHand.sector == sector
        && m_recordInHand.slot == *slot && second == 0 && *slot < readBytes) {
        buffer.assign(size_t(readBytes) + RecordBound(), 0);
        // Copied to its slot, so the buffer has the same layout as after a read; the other slots
        // stay zero.
        std::memcpy(buffer.data() + *slot, m_recordInHand.bytes, RecordBound());
    } else {
        // The read's result is not used: the signature test below decides.
        ReadRecordAt(sector, second, buffer);
    }
    if (*slot >= readBytes)
        return false;
    const quint8 *record = buffer.data() + *slot;
    // The byte after FILE is the low byte of the update sequence offset: '*' is 0x2A and '0' is
    // 0x30, the two places where it starts.
    return std::memcmp(record, "FILE", 4) == 0 && (record[4] == '*' || record[4] == '0');
}

bool NTFileSys::ReadEntryRecord(const FoundEntry &entry, std::vector<quint8> &bytes, quint32 *slot)
{
    *slot = 0;
    // Without deep scan locations the entry's id is looked up as an MFT record number. Otherwise
    // the entry itself says where its record lies, and slot 3 means byte 3072 of the read.
    if (LocationById.isEmpty() && !m_recordsAtLocation) {
        if (!ReadMftRecord(entry.id, bytes, slot))
            return false;
    } else {
        ReadRecordAt(entry.location, 0, bytes);
        *slot = quint32(entry.recordSlot) * 1024u;
    }
    const quint32 readBytes = qMax(qMax(SectorUnits, 1u) * 512u, MftRecordBytes);
    if (*slot >= readBytes)
        return false;
    const quint8 *record = bytes.data() + *slot;
    return std::memcmp(record, "FILE", 4) == 0 && (record[4] == '*' || record[4] == '0');
}

// --- Whole run lists --------------------------------------------------------------------------

QByteArray NTFileSys::CollectRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount,
                                     quint8 *recordCopy, quint8 **buffer, quint32 *bufferBytes, bool growable)
{
    // Gathers an entry's complete run list in the caller's buffer and returns a copy. An empty
    // result has two meanings: with a non-zero `*byteLength` the data is resident, with 0 there is
    // no list or the record was refused. It also updates the compressed and encrypted flags of
    // `entry`.
    quint32 dummyLength = 0;
    quint32 dummyClusters = 0;
    byteLength = byteLength ? byteLength : &dummyLength;
    clusterCount = clusterCount ? clusterCount : &dummyClusters;
    *byteLength = 0;
    *clusterCount = 0;

    std::vector<quint8> bytes;
    quint32 slot = 0;
    if (!ReadEntryRecord(entry, bytes, &slot))
        return {};
    const quint32 readBytes = qMax(qMax(SectorUnits, 1u) * 512u, MftRecordBytes);
    quint8 *record = bytes.data() + slot;
    FileRecordInfo info{};
    // Byte 22 holds the record flags: 0 and 1 are files, deleted or in use, while 2 and above
    // include folders, which need the loose parser.
    const int accepted = record[22] < 2 ? ParseFileRecord(record, &info) : ParseFileRecordLoose(record, &info);
    if (!accepted)
        return {};

    // Has to run before `decode`, which picks the record layout from the compressed flag.
    auto setFlags = [&](quint8 kind) {
        if (kind == 1)
            entry.entryFlags |= kEntryCompressedOrFatChain;
        else if (kind == 2)
            entry.entryFlags |= kEntryEncrypted;
        else
            entry.entryFlags &= quint8(~kEntryCompressedOrFatChain);
    };

    // For resident data `*byteLength` receives the attribute's offset in the record, not a length;
    // callers use it only as a sign that the data is resident.
    if (info.resident) {
        *byteLength = info.dataOffset;
        if (recordCopy) {
            std::memset(recordCopy, 0, kRecordCopyBytes);
            const quint32 at = slot + info.dataOffset;
            // The value's length is at byte 16 of the attribute and the value follows the 24-byte
            // header. The copy is limited to 1024 bytes and to what was read, and the rest of
            // `recordCopy` stays zero.
            if (at + 24 <= readBytes) {
                quint32 length = qMin<quint32>(ReadLittleEndian16(bytes.data() + at + 16), 1024u);
                length = qMin<quint32>(length, readBytes - (at + 24));
                std::memcpy(recordCopy, bytes.data() + at + 24, length);
            }
        }
        return {};
    }

    quint32 count = 0;
    quint64 covered = 0;
    // `offset` is a copy, so the advance is dropped, while `count` and `covered` carry over from
    // one record to the next.
    auto decode = [&](quint8 *rec, quint16 offset, bool append) {
        if (entry.entryFlags & kEntryCompressedOrFatChain)
            covered += DecodeRuns<CompressedRunRecord>(rec, &offset, &count, append, buffer, bufferBytes, growable,
                                                       nullptr);
        else
            covered += DecodeRuns<RunRecord>(rec, &offset, &count, append, buffer, bufferBytes, growable, nullptr);
    };

    if (!HasAttributeList) {
        setFlags(info.attributeKind);
        if (info.dataOffset)
            decode(record, info.dataOffset, false);
    } else {
        ExtensionRecordNode *list = GetExtensionRecords(record);
        std::vector<quint8> ext;
        int index = 0;
        // The lists are appended in the order of the nodes. An unreadable record ends the
        // collection with what is there; one that does not parse is passed over.
        for (ExtensionRecordNode *node = list; node; node = node->next, ++index) {
            if (index % 128 == 127)
                KeepGuiAlive();
            quint32 extSlot = 0;
            if (!ReadMftRecord(node->recordNumber, ext, &extSlot))
                break;
            FileRecordInfo part{};
            quint8 *extRecord = ext.data() + extSlot;
            if (!ParseFileRecord(extRecord, &part))
                continue;
            // The first part decides for the whole file. Changing the flag later would mix two
            // record sizes in one buffer.
            if (index == 0)
                setFlags(part.attributeKind ? part.attributeKind : info.attributeKind);
            if (!part.resident && part.dataOffset)
                decode(extRecord, part.dataOffset, true);
        }
        FreeExtensionRecords(list);
        HasAttributeList = 1;
    }
    // Must match the layout `decode` used, or the byte length would be wrong.
    const quint32 recordBytes = (entry.entryFlags & kEntryCompressedOrFatChain) ? kCompressedRunRecordBytes
                                                                                : kRunRecordBytes;
    *byteLength = count * recordBytes;
    *clusterCount = SectorsPerCluster ? quint32(qMin<quint64>(covered / SectorsPerCluster, 0xFFFFFFFFu)) : 0;
    if (!*buffer || *byteLength == 0)
        return {};
    // This constructor copies the bytes, so the callers can free the buffer right after.
    return QByteArray(reinterpret_cast<const char *>(*buffer), int(*byteLength));
}

// Leaves the shared run list buffer untouched, so a list held there survives the call.
QByteArray NTFileSys::GetDataRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount,
                                     quint8 *recordCopy)
{
    // A buffer of its own that grows up to 8 MiB as the list needs.
    quint8 *buffer = nullptr;
    quint32 bytes = 0;
    QByteArray runs = CollectRunList(entry, byteLength, clusterCount, recordCopy, &buffer, &bytes, true);
    // The pointer may have moved while growing, and it is still null if nothing was decoded; free
    // accepts that.
    std::free(buffer);
    return runs;
}

// Does the same work in the shared buffer, which may grow far beyond 8 MiB. Whatever list the
// buffer held is lost, and it is freed again before returning.
QByteArray NTFileSys::LoadAttrListRunList(FoundEntry &entry, quint32 *byteLength, quint32 *clusterCount,
                                          quint8 *recordCopy)
{
    gApp.FreeRunListBuffer();
    gApp.RunListBuffer = static_cast<quint8 *>(std::calloc(kRunBufferBytes, 1));
    if (!gApp.RunListBuffer) {
        if (byteLength)
            *byteLength = 0;
        if (clusterCount)
            *clusterCount = 0;
        return {};
    }
    gApp.RunListBufferSize = kRunBufferBytes;
    QByteArray runs = CollectRunList(entry, byteLength, clusterCount, recordCopy, &gApp.RunListBuffer,
                                     &gApp.RunListBufferSize, true);
    gApp.FreeRunListBuffer();
    return runs;
}

// --- File content -----------------------------------------------------------------------------

bool NTFileSys::DecompressLznt1(quint8 *output, quint32 *length, const quint8 *input, quint32 inputLength)
{
    // The leading `::` selects the free function; without it the method would call itself.
    return ::DecompressLznt1(output, length, input, inputLength);
}

void NTFileSys::SetReadContext(quint8 driveNumber, quint8 imageRead, const char16_t *sourcePath,
                               quint32 sectorUnits)
{
    DriveNumber = driveNumber;
    ImageRead = imageRead;
    SectorUnits = sectorUnits;
    int units = 0;
    // Reads at most 259 units, so a longer or unterminated path is cut there; a null path gives an
    // empty string.
    while (sourcePath && units < 259 && sourcePath[units])
        ++units;
    SourcePath = units ? QString::fromUtf16(sourcePath, units) : QString();
}

// Loads an entry's data into gApp.ReadBuffer, which stays allocated for the caller until the
// buffer is next freed, at the latest by another call here. `size` is ignored for folders, which
// are read to the end of their runs.
bool NTFileSys::ReadFileContent(FoundEntry &entry, quint64 size, quint32 *length, quint32 *clusterCount,
                                quint8 *resident, quint8 *recordCopy)
{
    quint32 dummyLength = 0;
    quint32 dummyClusters = 0;
    quint8 dummyResident = 0;
    length = length ? length : &dummyLength;
    clusterCount = clusterCount ? clusterCount : &dummyClusters;
    resident = resident ? resident : &dummyResident;
    *length = 0;
    *clusterCount = 0;
    *resident = 0;

    quint32 runBytes = 0;
    quint32 runClusters = 0;
    const QByteArray runs = GetDataRunList(entry, &runBytes, &runClusters, recordCopy);
    *clusterCount = runClusters;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint64 clusterBytes = quint64(sectorBytes) * SectorsPerCluster;
    // Without a cluster size the division below would be by zero.
    if (SectorsPerCluster == 0)
        return false;
    quint64 clusters = 0;
    if (entry.attributes & kAttrFolder) {
        clusters = runClusters;
    } else {
        if (size == 0)
            return false;
        // Rounds up to whole clusters: 10000 bytes at 4096 per cluster give 3.
        clusters = (size + clusterBytes - 1) / clusterBytes;
    }

    gApp.FreeReadBuffer();
    if (runs.isEmpty()) {
        // Resident data: the record copy holds the value.
        if (runBytes == 0 || !recordCopy)
            return false;
        const quint32 copy = SectorUnits <= 1 ? 1024u : sectorBytes;
        gApp.ReadBuffer = static_cast<quint8 *>(std::calloc(kRecordCopyBytes, 1));
        if (!gApp.ReadBuffer)
            return false;
        std::memcpy(gApp.ReadBuffer, recordCopy, qMin<quint32>(copy, kRecordCopyBytes));
        *resident = 1;
        *length = runBytes;
        return true;
    }
    // The division tests the product before it is formed, so the allocation size cannot wrap.
    if (clusters == 0 || clusters > std::numeric_limits<size_t>::max() / clusterBytes)
        return false;
    const quint64 total = clusters * clusterBytes;
    gApp.ReadBuffer = static_cast<quint8 *>(std::calloc(size_t(total), 1));
    if (!gApp.ReadBuffer)
        return false;
    // Whole clusters; what cannot be read stays zero.
    quint8 *content = gApp.ReadBuffer;
    quint64 at = 0;
    int step = 0;
    const bool compressed = (entry.entryFlags & kEntryCompressedOrFatChain) != 0;
    // The pieces are laid end to end, and the callback checks no limit of its own: `total` passed
    // here has to be the size of the buffer.
    const ContentFeedResult walked = WalkRunContent(
        runs, compressed, total,
        [&](const quint8 *data, quint32 bytes) {
            std::memcpy(content + at, data, bytes);
            at += bytes;
            if (++step % 20 == 0)
                KeepGuiAlive();
            return true;
        },
        false);
    // Only compressed data reports the number of bytes produced; for plain runs `*length` stays 0.
    if (compressed)
        *length = quint32(qMin<quint64>(walked.fed, 0xFFFFFFFFu));
    // Any data at all counts as success, so a partly readable file is still delivered.
    return walked.fed > 0;
}

// The template's body is defined in this source, so callers elsewhere link against these two
// instances.
template quint64 NTFileSys::DecodeRuns<RunRecord>(quint8 *, quint16 *, quint32 *, bool, quint8 **, quint32 *, bool,
                                                  RunDecodeReport *);
template quint64 NTFileSys::DecodeRuns<CompressedRunRecord>(quint8 *, quint16 *, quint32 *, bool, quint8 **,
                                                            quint32 *, bool, RunDecodeReport *);
