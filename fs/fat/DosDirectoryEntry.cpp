// Decoding of FAT directory entries: short and long names, the time stamps,
// the size and the deleted state, and the repair of a deleted entry's start
// cluster.
//
// A FAT directory entry (32 bytes): name 0-7 and extension 8-10, attribute
// 11, creation time 14 and date 16, high word of the start cluster 20, write
// time 22 and date 24, low word of the start cluster 26, size 28. A long-name
// entry (attribute 0x0F) carries 13 UTF-16 units at 1-10, 14-25 and 28-31, its
// checksum of the short name at 13; the parts stand in reverse order in front
// of the short entry. The first name byte 0xE5 marks a deleted entry.
#include "fs/fat/DosDirectoryEntry.h"

#include "fs/common/SectorTests.h"
#include "fs/fat/DosPartition.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr quint32 kEntryBytes = 32;
constexpr int kNameUnits = 260;    // the caller's name buffer
constexpr int kMaxLongNameParts = 20;
constexpr int kRelocationTries = 255;
constexpr quint8 kSystemFileMark = 0x80; // FoundEntry::detailFlags bit 7

struct ExtensionCode
{
    const char *ext;
    int code;
};

const ExtensionCode kExtensionCodes[] = {
    {"doc", 0},   {"xls", 0},   {"ppt", 0},   {"docx", 1},  {"xlsx", 1}, {"pptx", 1},  {"pdf", 2},
    {"mp4", 3},   {"mpg", 4},   {"mpeg", 4},  {"mov", 5},   {"avi", 6},  {"jpg", 7},   {"jpeg", 7},
    {"zip", 8},   {"mp3", 9},   {"crw", 10},  {"orf", 11},  {"raf", 12}, {"mrw", 13},  {"x3f", 14},
    {"bmp", 15},  {"gif", 16},  {"png", 17},  {"xcf", 18},  {"pat", 19}, {"psp", 20},  {"raw", 21},
    {"wav", 22},  {"aiff", 23}, {"aif", 23},  {"rps", 24},  {"midi", 25}, {"mid", 25}, {"m4a", 26},
    {"au", 27},   {"ogg", 28},  {"wma", 29},  {"aac", 30},  {"rfl", 31}, {"rns", 32},  {"ra", 33},
    {"rm", 34},   {"wmv", 35},  {"m4v", 36},  {"3gp", 37},  {"mxf", 38}, {"mkv", 39},  {"mts", 40},
    {"divx", 41}, {"ogm", 42},  {"moi", 43},  {"vob", 44},  {"rtf", 45}, {"fla", 46},  {"psd", 47},
    {"ai", 48},   {"eps", 49},  {"indd", 50}, {"swf", 51},  {"rar", 52}, {"html", 53}, {"dng", 54},
    {"ps", 55},   {"mus", 56},  {"nsf", 57},  {"pmd", 58},  {"ptf", 59}, {"mos", 60},  {"mef", 61},
    {"nef", 62},  {"cr2", 63},  {"sr2", 64},  {"srf", 65},  {"k25", 66}, {"kdc", 67},  {"dcr", 68},
    {"pef", 69},  {"tiff", 70}, {"tif", 70},  {"arw", 71},  {"nrw", 72}, {"erf", 73},  {"svi", 74},
    {"tod", 75},  {"dv", 76},   {"f4v", 77},  {"3g2", 78},
};

// `bytes` at `offset` of the sector equal `text` (`length` bytes).
bool At(const quint8 *sector, quint32 bytes, quint32 offset, const char *text, quint32 length)
{
    return offset + length <= bytes && std::memcmp(sector + offset, text, length) == 0;
}

template <size_t N> bool AtText(const quint8 *s, quint32 bytes, quint32 offset, const char (&text)[N])
{
    return At(s, bytes, offset, text, N - 1);
}

bool IsQuickTimeAtom(const quint8 *s, quint32 bytes)
{
    static const char *const atoms[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot", "pict",
                                        "uuid", "meta", "moof", "mfra", "junk", "pdin", "meco"};
    for (const char *atom : atoms)
        if (At(s, bytes, 4, atom, 4))
            return true;
    return false;
}

bool IsTiffEitherOrder(const quint8 *s, quint32 b)
{
    return AtText(s, b, 0, "MM\0*") || AtText(s, b, 0, "II*\0");
}

} // namespace

int DosRelocationCode(const char16_t *ext, int length)
{
    if (!ext || length <= 0 || length > 4)
        return -1;
    char lower[5] = {};
    for (int i = 0; i < length; ++i) {
        char16_t c = ext[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c > 0x7F || c == 0)
            return -1;
        lower[i] = char(c);
    }
    for (const ExtensionCode &e : kExtensionCodes)
        if (std::strcmp(e.ext, lower) == 0)
            return e.code;
    return -1;
}

bool DosRelocationCheck(int code, const quint8 *s, quint32 b)
{
    if (!s || b < 512)
        return false;
    switch (code) {
    case 0: return AtText(s, b, 0, "\xD0\xCF\x11\xE0");
    case 1: return AtText(s, b, 0, "PK\x03\x04");
    case 2: return AtText(s, b, 0, "%PDF");
    case 3:
    case 5: return IsQuickTimeAtom(s, b);
    case 4: return AtText(s, b, 12, "\x00\x00\x01\xBB") || AtText(s, b, 0, "\x00\x00\x01\xB3");
    case 6: return AtText(s, b, 0, "RIFF") || AtText(s, b, 8, "AVI ");
    case 7: return AtText(s, b, 0, "\xFF\xD8");
    case 8: return AtText(s, b, 0, "PK");
    case 9:
        return AtText(s, b, 0, "\x00\x00\x01\xBA") || (s[0] == 0xFF && (s[1] == 0xFA || s[1] == 0xFB || s[1] == 0xE3))
               || AtText(s, b, 0, "\xFF\xF2\x00");
    case 10: return AtText(s, b, 6, "HEAPCCDR");
    case 11: return AtText(s, b, 0, "IIRO");
    case 12: return AtText(s, b, 0, "FUJIFILM");
    case 13: return AtText(s, b, 0, "\x00MRM");
    case 14: return AtText(s, b, 0, "FOVb");
    case 15: return AtText(s, b, 0, "BM");
    case 16: return AtText(s, b, 0, "GIF8");
    case 17: return AtText(s, b, 0, "\x89PNG");
    case 18: return AtText(s, b, 0, "gimp xcf");
    case 19: return AtText(s, b, 0, "GPAT");
    case 20: return AtText(s, b, 0, "Pain");
    case 21: return AtText(s, b, 0, "IIU\0");
    case 22: return AtText(s, b, 8, "WAVE");
    case 23: return AtText(s, b, 8, "AIFF") || AtText(s, b, 8, "AIFC");
    case 24: return AtText(s, b, 0, "FORM");
    case 25: return AtText(s, b, 0, "MThd");
    case 26:
    case 36:
    case 37: return AtText(s, b, 4, "ftyp");
    case 27: return AtText(s, b, 0, ".snd");
    case 28:
    case 42: return AtText(s, b, 0, "OggS");
    case 29:
    case 35: return AtText(s, b, 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11");
    case 30: return AtText(s, b, 0, "ID3\x03") || AtText(s, b, 0, "\xFF\xF9\x5C\x40");
    case 31: return AtText(s, b, 0, "Propelle");
    case 32: return AtText(s, b, 0, "Reason S");
    case 33: return AtText(s, b, 0, ".ra\xFD");
    case 34: return AtText(s, b, 0, ".RMF");
    case 38: return AtText(s, b, 0, "\x06\x0E\x2B\x34\x02\x05\x01\x01");
    case 39: return AtText(s, b, 0, "\x1A\x45\xDF\xA3");
    case 40: return AtText(s, b, 215, "HDMV");
    case 41:
    case 74: return AtText(s, b, 0, "RIFF");
    case 43: return AtText(s, b, 0, "V6\0\0");
    case 44: return AtText(s, b, 12, "\xC3\xF8\x00\x00");
    case 45: return AtText(s, b, 0, "{\\rtf1");
    case 46:
    case 58: return AtText(s, b, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    case 47: return AtText(s, b, 0, "8BPS\x00\x01\x00\x00");
    case 48: return AtText(s, b, 0, "%PDF") || AtText(s, b, 0, "%!PS-Ado");
    case 49: return AtText(s, b, 0, "%!PS-Ado") || AtText(s, b, 0, "\xC5\xD0\xD3\xC6");
    case 50: return AtText(s, b, 0, "\x06\x06\xED\xF5\xD8\x1D\x46\xE5");
    case 51: return AtText(s, b, 0, "FWS") || AtText(s, b, 0, "FLV") || AtText(s, b, 0, "CWS");
    case 52: return AtText(s, b, 0, "Rar!\x1A\x07\x00");
    case 53: return AtText(s, b, 0, "<!DOCTYP") || AtText(s, b, 0, "<!doctyp") || AtText(s, b, 0, "<html");
    case 54:
    case 60:
    case 62:
    case 66:
    case 70: return IsTiffEitherOrder(s, b);
    case 55: return AtText(s, b, 0, "%!PS") || AtText(s, b, 0, "%!Po");
    case 56: return AtText(s, b, 0, "ENIGMA B");
    case 57: return AtText(s, b, 0, "\x1A\x00\x00\x04\x00\x00\x2B\x00");
    case 59: return AtText(s, b, 0, "\x03" "001");
    case 61:
    case 67:
    case 68:
    case 69:
    case 73: return AtText(s, b, 0, "MM\0*");
    case 63:
    case 64:
    case 65:
    case 71:
    case 72: return AtText(s, b, 0, "II*\0");
    case 75: return AtText(s, b, 0, "\x00\xB9\x91\x68\x47\x40\x00\x10");
    case 76: return AtText(s, b, 0, "\x1F\x07\x00\x3F") || (s[3] == 0x20 && AtText(s, b, 4, "ftypqt"));
    case 77: return s[3] == 0x1C && AtText(s, b, 4, "ftypf4v");
    case 78: return AtText(s, b, 4, "ftyp3gp");
    default: return false;
    }
}

namespace {

// The checksum of an 8.3 name that every long-name part of it carries.
quint8 ShortNameChecksum(const quint8 *entry)
{
    quint8 sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = quint8(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    return sum;
}

void AppendLongNamePart(const quint8 *entry, std::vector<char16_t> &units)
{
    static const int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (int offset : offsets)
        units.push_back(char16_t(ReadLittleEndian16(entry + offset)));
}

} // namespace

bool CDosPartition::DecodeDirectoryEntry(const quint8 *buffer, quint32 bufferBytes, quint32 position,
                                         FoundEntry *record, qint32 previousCluster, char16_t *name, quint32 hint,
                                         quint8 folderMustResolve)
{
    if (!buffer || !record || !name || position % kEntryBytes != 0 || position > bufferBytes
        || bufferBytes - position < kEntryBytes)
        return false;
    name[0] = 0;
    const quint8 *entry = buffer + position;

    if (entry[0] == '.' || entry[0] == 0)
        return false;
    const quint8 attribute = entry[11];
    record->attributes = attribute;
    if (attribute == 0x0F || (attribute & 0x08))
        return false;

    const quint16 lowWord = ReadLittleEndian16(entry + 26);
    const quint32 firstCluster = (quint32(ReadLittleEndian16(entry + 20)) << 16) | lowWord;
    // An empty file owns no cluster: its first cluster is 0.
    const bool emptyFile = firstCluster == 0 && !(attribute & kAttrFolder) && ReadLittleEndian32(entry + 28) == 0;
    if (!emptyFile && (firstCluster < 2 || firstCluster >= ClusterLimit))
        return false;
    SetFoundPlace(*record, ClusterNumber(firstCluster));
    record->id = quint32(NextFolderId);
    NextFolderId = qint32(quint32(NextFolderId) + 1);

    record->modifiedTimeLow = ReadLittleEndian16(entry + 22);
    record->modifiedTimeHigh = ReadLittleEndian16(entry + 24);
    if (FatKind == FatKind32) {
        record->createdTimeLow = ReadLittleEndian16(entry + 14);
        record->createdTimeHigh = ReadLittleEndian16(entry + 16);
    } else {
        record->createdTimeLow = record->modifiedTimeLow;
        record->createdTimeHigh = record->modifiedTimeHigh;
    }

    // A size past the data area is damage: the file keeps it as far as
    // the data area goes (the listing cuts it to the file's clusters and
    // marks it).
    const qint64 dataSectors =
        VolumeSectorCount - qint64(ReservedSectors) - qint64(FatCount) * FatSize - qint64(RootDirSectors);
    const quint64 size = qMin<quint64>(ReadLittleEndian32(entry + 28),
                                       quint64(std::max<qint64>(dataSectors, 0)) * SectorBytes());
    const bool folder = attribute & kAttrFolder;
    record->size = folder ? 0 : size;
    if (!folder && size < ReadLittleEndian32(entry + 28))
        record->entryFlags |= kEntrySizeBeyondData;

    const bool deleted = entry[0] == 0xE5 || (record->entryFlags & kEntryDeleted);

    // Long name: the parts in front of the entry, nearest first. A name split
    // at a cluster boundary goes on at the end of the previous cluster.
    std::vector<char16_t> units;
    bool checksumsMatch = true;
    const quint8 checksum = ShortNameChecksum(entry);
    {
        const quint8 *walk = buffer;
        quint32 at = position;
        bool tailRead = false;
        std::vector<quint8> tail;
        int parts = 0;
        for (;;) {
            if (at == 0) {
                // -1, 0 and 1 say there is no previous cluster; anything
                // outside the volume's clusters is not read either.
                if (tailRead || previousCluster < 2 || quint32(previousCluster) >= ClusterLimit)
                    break;
                tailRead = true;
                // With 512-byte sectors the last two sectors, else the last one.
                const quint16 count = SectorUnits == 1 ? quint16(std::min<quint32>(2, SectorsPerCluster)) : 1;
                if (count == 0 || SectorUnits > 64)
                    break;
                tail.assign(size_t(count) * SectorBytes(), 0);
                if (!ReadClusterSectors(quint32(previousCluster), quint16(SectorsPerCluster - count), tail.data(),
                                        count))
                    break;
                walk = tail.data();
                at = quint32(tail.size());
            }
            const quint8 *part = walk + at - kEntryBytes;
            if (part[11] != 0x0F)
                break;
            if (++parts > kMaxLongNameParts)
                return false;
            if (part[13] != checksum)
                checksumsMatch = false;
            AppendLongNamePart(part, units);
            at -= kEntryBytes;
        }
    }
    const auto end = std::find(units.begin(), units.end(), char16_t(0));
    units.erase(end, units.end());
    if (units.size() >= size_t(kNameUnits))
        return false;
    // A live entry's parts carry its short name's checksum; parts that do not
    // belong to it (a stray run left by another name) are not its name.
    if (!deleted && !checksumsMatch)
        units.clear();

    int length = 0;
    int extStart = -1; // where the extension starts in `name`
    if (!units.empty()) {
        std::copy(units.begin(), units.end(), name);
        length = int(units.size());
        for (int i = length - 1; i >= 0; --i)
            if (name[i] == u'.') {
                extStart = i + 1;
                break;
            }
    } else {
        // Byte 12 bits 3 and 4: the name and the extension were given in
        // lower case and stored in upper case (what Windows and mtools do
        // for "readme.txt"); the systems show them in lower case again.
        length = FatShortName(entry, name, &extStart);
        if (length == 0)
            return false;
    }
    name[length] = 0;
    if (length == 0)
        return false;

    if (attribute & kAttrSystem)
        record->detailFlags |= kSystemFileMark;
    else
        record->detailFlags &= quint8(~kSystemFileMark);

    if (!deleted)
        return true;

    record->entryFlags |= kEntryDeleted;
    if (emptyFile)
        return true;
    int code = -1;
    if (!folder) {
        if (extStart < 0)
            return true;
        code = DosRelocationCode(name + extStart, length - extStart);
        if (code < 0)
            return true;
        record->attributes = kAttrFile;
    } else {
        record->attributes = kAttrFolder;
    }
    if (SectorUnits > 64)
        return !(folder && folderMustResolve);

    // Candidates: the cluster as stored, the hint's high word, then the high
    // words whose low byte counts 1 to 253 under the stored byte 21.
    std::vector<quint8> sector(SectorBytes());
    for (int attempt = 0; attempt < kRelocationTries; ++attempt) {
        quint32 candidate;
        if (attempt == 0)
            candidate = firstCluster;
        else if (attempt == 1)
            candidate = hint ? ((hint & 0xFFFF0000u) | lowWord) : firstCluster;
        else
            candidate = (quint32(entry[21]) << 24) | (quint32(attempt - 1) << 16) | lowWord;
        if (candidate >= ClusterLimit) {
            if (attempt >= 2)
                break;
            continue;
        }
        // A failed read must not leave the previous candidate's bytes to test.
        std::fill(sector.begin(), sector.end(), quint8(0));
        ReadClusterSectors(candidate, 0, sector.data(), 1);
        const bool found = folder ? (sector[0] == '.' && sector[32] == '.' && sector[33] == '.')
                                  : DosRelocationCheck(code, sector.data(), quint32(sector.size()));
        if (found) {
            SetFoundPlace(*record, ClusterNumber(candidate));
            return true;
        }
    }
    if (folder && folderMustResolve) {
        SetFoundPlace(*record, ClusterNumber(0));
        return false;
    }
    SetFoundPlace(*record, ClusterNumber(firstCluster));
    return true;
}
