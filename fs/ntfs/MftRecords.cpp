// MFT FILE records: the update-sequence fixup, the bounded attribute walk and
// the facts the scans and the savers take from one record.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"

#include <cstring>

namespace {

// Attribute types are compared by their lowest byte alone; the end marker 0xFFFFFFFF therefore
// shows up as 0xFF.
constexpr quint8 kTypeStandardInfo = 0x10;
constexpr quint8 kTypeAttributeList = 0x20;
constexpr quint8 kTypeFileName = 0x30;
constexpr quint8 kTypeData = 0x80;
constexpr quint8 kTypeIndexRoot = 0x90;
constexpr quint8 kTypeIndexAllocation = 0xA0;
constexpr quint8 kTypeEnd = 0xFF;

// Attributes looked at per walk, and entries per attribute list: damaged
// records found by the deep scans cost a fixed amount of work.
constexpr int kWalkLimit = 30;
constexpr int kListEntryLimit = 30;
constexpr int kLeadingListEntries = 9;
// A non-resident attribute list is read up to this many bytes.
constexpr quint32 kAttributeListCap = 256 * 1024;

constexpr quint8 kNamespaceWin32 = 1;
constexpr quint8 kNamespaceDos = 2;

// A visitor's answer: Next goes on to the following attribute, Stop makes the walk return the
// current offset, and Fail ends it with -1.
enum class Step { Next, Stop, Fail };

// Walks the attributes from the offset at 0x14. `visit(type, offset, length)`
// says whether to go on. Returns the offset of the attribute that stopped the
// walk, or -1: a failure, an offset or length outside the bound, or the walk
// limit (the 30th attribute is never taken, stop attribute or not).
template <typename Visit>
int WalkAttributes(const quint8 *record, quint32 bound, Visit visit)
{
    quint32 offset = ReadLittleEndian16(record + 0x14);
    for (int i = 0; i < kWalkLimit - 1; ++i) {
        // This covers just the type and the length. A visitor or caller that reads further into
        // the attribute must check those offsets against the bound itself.
        if (offset + 8 > bound)
            return -1;
        const quint8 type = record[offset];
        const quint16 length = ReadLittleEndian16(record + offset + 4);
        const Step step = visit(type, offset, length);
        // Stop is tested before the length, so an end marker is accepted whatever follows it. For
        // other attributes a zero length would keep the walk on the same spot, so it counts as a
        // failure.
        if (step == Step::Stop)
            return int(offset);
        if (step == Step::Fail || length == 0)
            return -1;
        offset += length;
    }
    return -1;
}

// Copies the name of a $FILE_NAME attribute into a new zero-terminated array, which the caller
// releases with delete[]. The value starts at 0x18, which puts the length in units at 0x58 and the
// text at 0x5A. The caller must have checked that the length byte lies inside the bound. An empty
// name, or one that runs past the bound, gives null.
char16_t *CopyName(const quint8 *record, quint32 bound, quint32 attribute)
{
    const quint32 units = record[attribute + 0x58];
    // A name of 8 units ends 0x5A + 16 = 106 bytes into the attribute; the length is one byte, so
    // the sum stays small.
    if (units == 0 || attribute + 0x5A + 2 * units > bound)
        return nullptr;
    auto *name = new char16_t[units + 1]();
    for (quint32 i = 0; i < units; ++i)
        name[i] = char16_t(ReadLittleEndian16(record + attribute + 0x5A + 2 * i));
    return name;
}

// Adds at the tail, so the chain keeps the order of the list entries. Head and tail both start as
// null, and the first node sets both.
ExtensionRecordNode *AppendNode(ExtensionRecordNode **tail, ExtensionRecordNode **head, quint32 number)
{
    auto *node = new ExtensionRecordNode{nullptr, number};
    if (*tail)
        (*tail)->next = node;
    else
        *head = node;
    *tail = node;
    return node;
}

// Entries of an attribute list held in [begin, end) of `bytes`: from the
// first $DATA or $INDEX_ROOT entry (at most `leading` other entries before
// it), the record numbers of the entries that hold the data or the index.
ExtensionRecordNode *ParseAttributeListEntries(const quint8 *bytes, quint32 begin, quint32 end, int leading)
{
    ExtensionRecordNode *head = nullptr;
    ExtensionRecordNode *tail = nullptr;
    quint32 entry = begin;
    // `at < end` comes first so that the unsigned subtraction cannot wrap. The 24 bytes cover the
    // fields read here, the last of which ends at byte 20.
    auto valid = [&](quint32 at) { return at < end && end - at >= 24; };
    auto next = [&](quint32 at) -> quint32 {
        const quint16 length = ReadLittleEndian16(bytes + at + 4);
        // An entry shorter than 24 bytes cannot be stepped over, so the position jumps to `end`
        // and the loops finish.
        return length < 24 ? end : at + length;
    };

    int skipped = 0;
    while (valid(entry) && bytes[entry] != kTypeData && bytes[entry] != kTypeIndexRoot) {
        // With `leading` 9, nine other entries may come first and the tenth gives up. Nothing has
        // been allocated yet, so returning null leaks nothing.
        if (bytes[entry] == kTypeEnd || ++skipped > leading)
            return nullptr;
        entry = next(entry);
    }
    if (!valid(entry))
        return nullptr;

    if (bytes[entry] == kTypeData) {
        // Bytes 16 to 19 are the low 32 bits of the entry's file reference, which is the record
        // number; the sequence number in the top 16 bits is not taken.
        AppendNode(&tail, &head, ReadLittleEndian32(bytes + entry + 16));
        entry = next(entry);
    } else {
        // A folder's index root lives in the base record; its allocation
        // may follow.
        entry = next(entry);
        if (!valid(entry))
            return nullptr;
        if (bytes[entry] == kTypeIndexAllocation)
            AppendNode(&tail, &head, ReadLittleEndian32(bytes + entry + 16));
        entry = next(entry);
    }
    // Takes up to 30 further entries and ends at the first one of another type. Several entries
    // may name the same record, and it then appears in the chain more than once.
    for (int i = 0; i < kListEntryLimit && valid(entry); ++i) {
        const quint8 type = bytes[entry];
        if (type != kTypeData && type != kTypeIndexAllocation)
            break;
        AppendNode(&tail, &head, ReadLittleEndian32(bytes + entry + 16));
        entry = next(entry);
    }
    return head;
}

} // namespace

// Releases a chain from GetExtensionRecords, which belongs to its caller. A null head is fine.
void FreeExtensionRecords(ExtensionRecordNode *head)
{
    while (head) {
        ExtensionRecordNode *next = head->next;
        delete head;
        head = next;
    }
}

quint32 NTFileSys::RecordBound() const
{
    // The larger of one sector and one MFT record, never below 1024: SectorUnits 8 gives 4096 even
    // for 1024-byte records. Record buffers passed to the methods below must hold this many bytes,
    // since the fixup and the walks go by it.
    const quint32 sectorBytes = SectorUnits <= 1 ? 1024u : SectorUnits * 512u;
    return qMax(sectorBytes, MftRecordBytes);
}

// Puts back the two bytes that the update sequence replaced at the end of each 512-byte stride. It
// writes to the caller's buffer only after the checks have passed, and the methods below call it
// first, so one buffer can go through several of them.
bool NTFileSys::ApplyRecordFixup(quint8 *record, bool loose) const
{
    if (!record)
        return false;
    // Byte 4 is the low byte of the array's offset, so '*' (0x2A) and '0' (0x30) are the two array
    // positions accepted. The loose mode does without the signature, but only for the second
    // position.
    const bool signature = std::memcmp(record, "FILE", 4) == 0;
    quint32 array = 0;
    if (signature && record[4] == '*')
        array = 0x2A;
    else if ((signature || loose) && record[4] == '0')
        array = 0x30;
    else
        return false;

    // The count at 6 includes the sequence number itself; one entry follows
    // for every 512-byte stride of the record.
    const quint32 bound = RecordBound();
    const quint16 count = ReadLittleEndian16(record + 6);
    // A 1024-byte record has a count of 3: the sequence number and two saved values. A count below
    // 2 is taken as two entries, and the limit of bound / 512 keeps the stride ends inside the
    // buffer.
    quint32 entries = count >= 2 ? count - 1u : 2u;
    entries = qMin(entries, bound / 512);
    // Written whole, every stride ends in the sequence number; once put
    // back, every stride ends in its saved value (so a second call changes
    // nothing). Anything else is a torn or damaged record: not used.
    const quint8 *sequence = record + array;
    bool protectedEnds = true;
    bool restoredEnds = true;
    for (quint32 i = 0; i < entries; ++i) {
        const quint8 *end = record + (i + 1) * 512 - 2;
        protectedEnds = protectedEnds && std::memcmp(end, sequence, 2) == 0;
        restoredEnds = restoredEnds && std::memcmp(end, record + array + 2 + 2 * i, 2) == 0;
    }
    // Without the sequence number at every end, the record passes only if the saved values are
    // already in place, and then there is nothing to write.
    if (!protectedEnds)
        return restoredEnds;
    for (quint32 i = 0; i < entries; ++i) {
        const quint32 end = (i + 1) * 512 - 2;
        std::memcpy(record + end, record + array + 2 + 2 * i, 2);
    }
    return true;
}

namespace {

// Finds the main stream of a record and describes it in `info`: `stream` is 0x20 for data and 0x10
// for a folder's index. Returns 1 when the record can be used. On 0, `info` may be partly filled
// and must not be relied on.
int ParseRecord(NTFileSys &reader, quint8 *record, FileRecordInfo *info, bool loose)
{
    // Cleared before the first early return, so the flag speaks of this record and not of the one
    // parsed before. Callers that need it must read it before the next parse.
    reader.HasAttributeList = 0;
    if (!info)
        return 0;
    std::memset(info, 0, sizeof(*info));
    if (!record || !reader.ApplyRecordFixup(record, loose))
        return 0;
    const quint32 bound = reader.RecordBound();

    quint8 kind = 0;
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32 offset, quint16) {
        switch (type) {
        case kTypeStandardInfo:
            if (offset + 57 >= bound)
                return Step::Fail;
            // Byte 0x39 holds bits 8 to 15 of the file attributes; 8 there is the compressed flag
            // 0x0800 with no other of those bits set.
            kind = record[offset + 0x39] == 8 ? 1 : 0;
            return Step::Next;
        case kTypeAttributeList:
            reader.HasAttributeList = 1;
            return Step::Next;
        case kTypeData:
        case kTypeIndexRoot:
        case kTypeIndexAllocation:
        case kTypeEnd:
            return Step::Stop;
        default:
            return Step::Next;
        }
    });
    if (stop < 0)
        return 0;
    const quint32 offset = quint32(stop);
    const quint8 type = record[offset];
    info->attributeKind = kind;

    if (type == kTypeIndexRoot) {
        // The allocation of a large folder is looked for directly behind the root. With the root
        // at 0x150 and a length of 0x58, the next attribute is expected at 0x1A8.
        const quint32 next = offset + ReadLittleEndian16(record + offset + 4);
        if (next + 4 > bound)
            return 0;
        if (record[next] == kTypeIndexAllocation && next + 0x22 <= bound) {
            // For a non-resident attribute, the 16-bit field at 0x20 is the offset of the run
            // list, counted from the attribute's start, so dataOffset ends up at the first run.
            const quint32 data = next + ReadLittleEndian16(record + next + 0x20);
            if (data >= bound || offset + 64 + 2 > bound)
                return 0;
            info->dataOffset = quint16(data);
            info->resident = 0;
            info->stream = 0x10;
            // The first entry of the root lies 64 bytes in: a 24-byte attribute header, the 8
            // bytes of the name $I30 and two headers of 16 bytes. indexEntries stays 0 if that
            // entry starts with a zero word.
            info->indexEntries = ReadLittleEndian16(record + offset + 0x40) ? quint16(offset + 64) : 0;
            return 1;
        }
        // The allocation may be in an extension record. The record is accepted with dataOffset 0,
        // and GetExtensionRecords supplies the record numbers to follow.
        if (reader.HasAttributeList) {
            info->stream = 0x10;
            return 1;
        }
        if (offset + 64 >= bound)
            return 0;
        info->dataOffset = quint16(offset + 64);
        info->resident = 1;
        info->stream = 0x10;
        return 1;
    }
    if (type == kTypeEnd) {
        // Neither data nor index in this record: only an attribute list can point to them
        // elsewhere, so without one there is nothing to report.
        if (!reader.HasAttributeList)
            return 0;
        info->stream = 0x10;
        return 1;
    }
    if (type == kTypeData) {
        if (offset + 24 >= bound)
            return 0;
        // The strict parse refines a kind of 0 from the $DATA attribute itself: 1 for compressed,
        // 2 when the attribute flags equal 0x4000, the encrypted flag. The loose parse keeps what
        // $STANDARD_INFORMATION gave.
        if (!loose && info->attributeKind == 0) {
            // A compression unit alone is not enough: sparse attributes
            // carry one too. The compressed flag (0x0001) must go with it.
            if (offset + 0x24 <= bound && ReadLittleEndian16(record + offset + 0x22) != 0
                && (ReadLittleEndian16(record + offset + 0x0C) & 0x0001) != 0)
                info->attributeKind = 1;
            else if (ReadLittleEndian16(record + offset + 0x0C) == 0x4000)
                info->attributeKind = 2;
        }
        // In a resident attribute these bytes are the value offset 0x18 and a zero index flag. In
        // a non-resident one they belong to the upper half of the starting cluster number, which
        // is normally zero. For resident data, dataOffset is the start of the attribute, not of
        // its value.
        if (record[offset + 0x14] == 0x18 && record[offset + 0x15] == 0 && record[offset + 0x16] == 0) {
            info->dataOffset = quint16(offset);
            info->resident = 1;
            info->stream = 0x20;
            return 1;
        }
        if (offset + 32 >= bound)
            return 0;
        // For non-resident data, dataOffset is the run list: an attribute at 0x100 with 0x40 in
        // this byte gives 0x140.
        const quint32 data = offset + record[offset + 0x20];
        info->dataOffset = quint16(data);
        info->resident = 0;
        info->stream = 0x20;
        return data < bound ? 1 : 0;
    }
    // $INDEX_ALLOCATION without a root before it.
    if (offset + 0x22 > bound)
        return 0;
    const quint32 data = offset + ReadLittleEndian16(record + offset + 0x20);
    info->dataOffset = quint16(data);
    info->resident = 0;
    info->stream = 0x10;
    return data < bound ? 1 : 0;
}

} // namespace

// The strict form: it requires the FILE signature and looks at the flags of $DATA for the kind.
int NTFileSys::ParseFileRecord(quint8 *record, FileRecordInfo *info)
{
    return ParseRecord(*this, record, info, false);
}

// The loose form also takes a record whose signature is gone, as long as byte 4 and the stride
// ends still fit.
int NTFileSys::ParseFileRecordLoose(quint8 *record, FileRecordInfo *info)
{
    return ParseRecord(*this, record, info, true);
}

// Each output pointer may be null. The four time halves are zeroed before the record is checked,
// but systemFlag is written only on success, so the caller must give it a start value.
void NTFileSys::GetStandardInfo(quint8 *record, quint32 *createdHigh, quint32 *createdLow, quint32 *modifiedHigh,
                                quint32 *modifiedLow, quint8 *systemFlag)
{
    quint32 dummy = 0;
    quint32 &ch = createdHigh ? *createdHigh : dummy;
    quint32 &cl = createdLow ? *createdLow : dummy;
    quint32 &mh = modifiedHigh ? *modifiedHigh : dummy;
    quint32 &ml = modifiedLow ? *modifiedLow : dummy;
    ch = cl = mh = ml = 0;
    if (!ApplyRecordFixup(record))
        return;
    const quint32 bound = RecordBound();
    int seen = 0;
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32, quint16) {
        ++seen;
        return type == kTypeStandardInfo || type == kTypeEnd ? Step::Stop : Step::Next;
    });
    // The attribute must be among the first nine, and its times, which end at 0x28, must lie
    // inside the bound.
    if (stop < 0 || seen > 9 || record[stop] != kTypeStandardInfo || quint32(stop) + 44 >= bound)
        return;
    const quint32 at = quint32(stop);
    // The value starts at 0x18 with the created time, followed by the modified time at 0x20. Both
    // are 64-bit numbers with the low half first.
    ch = ReadLittleEndian32(record + at + 0x1C);
    cl = ReadLittleEndian32(record + at + 0x18);
    mh = ReadLittleEndian32(record + at + 0x24);
    ml = ReadLittleEndian32(record + at + 0x20);
    // Bit 2 of the file attributes (0x04) marks a system file.
    if (systemFlag && at + 0x38 < bound)
        *systemFlag = (record[at + 0x38] >> 2) & 1;
}

// Returns the first name that is not a pure DOS name, and falls back to the first DOS name when
// the walk reaches the end marker without one. The caller owns the array; null means no usable
// name.
char16_t *NTFileSys::GetLongFileName(quint8 *record)
{
    if (!ApplyRecordFixup(record))
        return nullptr;
    const quint32 bound = RecordBound();
    int dosName = -1;
    bool tooShort = false;
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32 offset, quint16) {
        if (type == kTypeEnd)
            return Step::Stop;
        if (type != kTypeFileName)
            return Step::Next;
        // 89 is 0x59, the namespace byte read next. A name cut off there fails the whole call
        // instead of falling back to a DOS name found earlier.
        if (offset + 89 >= bound) {
            tooShort = true;
            return Step::Fail;
        }
        if (record[offset + 0x59] == kNamespaceDos) {
            if (dosName < 0)
                dosName = int(offset);
            return Step::Next;
        }
        return Step::Stop;
    });
    if (stop < 0 || tooShort)
        return nullptr;
    if (record[stop] == kTypeFileName)
        return CopyName(record, bound, quint32(stop));
    if (dosName >= 0)
        return CopyName(record, bound, quint32(dosName));
    return nullptr;
}

// Takes the first $FILE_NAME. Unless that is a pure Win32 name it serves as the short name itself,
// which includes a name valid in both namespaces. The caller owns the array.
char16_t *NTFileSys::GetShortFileName(quint8 *record)
{
    if (!ApplyRecordFixup(record))
        return nullptr;
    const quint32 bound = RecordBound();
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32, quint16) {
        if (type == kTypeEnd)
            return Step::Fail;
        return type == kTypeFileName ? Step::Stop : Step::Next;
    });
    if (stop < 0 || quint32(stop) + 89 >= bound)
        return nullptr;
    quint32 chosen = quint32(stop);
    if (record[chosen + 0x59] == kNamespaceWin32) {
        // The short (DOS) name of a Win32 name follows as the next attribute.
        const quint16 length = ReadLittleEndian16(record + chosen + 4);
        if (length == 0)
            return nullptr;
        // A Win32 name at 0x98 with length 0x70 leads to 0x108. The offset has moved, so the bound
        // is checked again before CopyName reads the length byte.
        chosen += length;
    }
    if (chosen + 90 >= bound)
        return nullptr;
    return CopyName(record, bound, chosen);
}

// Reports the parent from the first $FILE_NAME, whatever its namespace. A record that is damaged
// or has no name leaves 0.
void NTFileSys::GetParentRecordNumber(quint8 *record, quint32 *parent)
{
    if (!parent)
        return;
    *parent = 0;
    if (!ApplyRecordFixup(record))
        return;
    const quint32 bound = RecordBound();
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32, quint16) {
        if (type == kTypeEnd)
            return Step::Fail;
        return type == kTypeFileName ? Step::Stop : Step::Next;
    });
    // The value begins with the parent's file reference; its low 32 bits are read and the sequence
    // number above them is left out.
    if (stop >= 0 && quint32(stop) + 0x1C <= bound)
        *parent = ReadLittleEndian32(record + stop + 0x18);
}

int NTFileSys::GetNameLength(const char16_t *name)
{
    int length = 0;
    // Null gives 0, and the count stops at 260 units, so a longer or unterminated name is reported
    // as 260.
    while (name && length < 260 && name[length] != 0)
        ++length;
    return length;
}

// Lists the records that hold the rest of a file's data or a folder's index. The chain belongs to
// the caller and goes to FreeExtensionRecords. Null covers a damaged record, one without an
// attribute list and a list without matching entries.
ExtensionRecordNode *NTFileSys::GetExtensionRecords(quint8 *record)
{
    if (!ApplyRecordFixup(record))
        return nullptr;
    const quint32 bound = RecordBound();
    const int stop = WalkAttributes(record, bound, [&](quint8 type, quint32, quint16) {
        if (type == kTypeEnd)
            return Step::Fail;
        return type == kTypeAttributeList ? Step::Stop : Step::Next;
    });
    if (stop < 0 || quint32(stop) + 20 >= bound)
        return nullptr;
    const quint32 at = quint32(stop);
    // A resident attribute has its value offset here. In a non-resident one the same bytes lie in
    // the starting cluster number and are zero, which is how the two forms are told apart.
    const quint16 valueOffset = ReadLittleEndian16(record + at + 0x14);

    if (valueOffset != 0) {
        // Resident list: its entries end with the value or the record bound.
        const quint32 begin = at + (valueOffset & 0xFF);
        // Added in 64 bits: a damaged length near 4 GiB would wrap in 32 bits and could end up
        // below the bound.
        const quint64 valueEnd = quint64(begin) + ReadLittleEndian32(record + at + 0x10);
        const quint32 end = quint32(qMin<quint64>(valueEnd, bound));
        return ParseAttributeListEntries(record, begin, end, kListEntryLimit);
    }

    // Non-resident list: read its clusters, but only up to its real size.
    if (at + 0x38 > bound)
        return nullptr;
    const quint64 realSize = ReadLittleEndian64(record + at + 0x30);
    // The cap limits both the memory taken and the clusters read when the size field is damaged.
    const quint32 wanted = quint32(qMin<quint64>(realSize, kAttributeListCap));
    quint64 covered = 0;
    const quint32 pairs = at + ReadLittleEndian16(record + at + 0x20);
    if (pairs >= bound)
        return nullptr;
    const std::vector<RunRecord> runs = DecodeRunListNodes(record, quint16(pairs), &covered);
    if (runs.empty() || wanted == 0 || SectorsPerCluster == 0)
        return nullptr;
    const quint32 clusterBytes = SectorsPerCluster * qMax(SectorUnits, 1u) * 512u;
    std::vector<quint8> list(wanted, 0);
    quint32 filled = 0;
    qint64 cluster = 0;
    for (const RunRecord &run : runs) {
        if (filled >= wanted)
            break;
        // Run positions are relative to the run before, so `cluster` is carried through the loop.
        cluster = ApplyRunPosition(cluster, run.tag, run.offsetField, run.offsetSize);
        const quint64 runBytes = quint64(run.length) * clusterBytes;
        // Never more than what is left of `wanted`, which keeps the copy inside `list` and the
        // value within 32 bits.
        const quint32 take = quint32(qMin<quint64>(runBytes, wanted - filled));
        if (run.offsetSize != 0 && cluster >= 0) {
            // Whole sectors are read; the last one into a scratch copy.
            const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
            // With 512-byte sectors, 700 bytes are rounded up to 1024 for the read, and 700 are
            // copied.
            const quint32 rounded = (take + sectorBytes - 1) / sectorBytes * sectorBytes;
            std::vector<quint8> scratch(rounded, 0);
            ReadSpan(ClusterToSector(quint64(cluster)), scratch.data(), rounded);
            std::memcpy(list.data() + filled, scratch.data(), take);
        }
        // Counted for skipped runs too: a run without a position leaves zeros, and the runs after
        // it still land at their own offsets.
        filled += take;
    }
    return ParseAttributeListEntries(list.data(), 0, filled, kLeadingListEntries);
}
