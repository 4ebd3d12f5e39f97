// Size finders of archives: RAR (versions 1.5 to 4), ARJ and tar by walking
// their block headers, StuffIt, 7-Zip and cabinets from their headers'
// length fields, bzip2 streams by their end-of-stream mark, and BinHex text
// by following its 64-character lines to the closing ':'.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

#include <cstring>

namespace {

// RAR 1.5-4: after the marker block and the main header, file headers
// (type 0x74) each followed by their packed data. The end-of-archive block
// is not counted. A RAR 5 archive has no such blocks: it is not taken.
bool GetRarSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.Equals(0, "Rar!", 4))
        return false;
    quint64 offset = 20;
    int files = 0;
    for (;;) {
        if (FinderStopped())
            return false;
        if (!w.Need(offset, 16))
            break;
        const quint8 *b = w.At(offset);
        const quint8 type = b[2];
        const quint16 headerSize = ReadLittleEndian16(b + 5);
        // A header shorter than its own fixed part would not move the walk.
        if ((type != 0x74 && b[15] != 2) || headerSize < 7)
            break;
        if (type == 0x74)
            ++files;
        offset += headerSize + quint64(ReadLittleEndian32(b + 7));
    }
    if (files == 0)
        return false;
    call.entry->size = offset;
    return true;
}

// ARJ: the main header (its two time stamps equal and set), then file
// headers with their compressed data, up to the empty header that ends the
// archive.
bool GetArjSize(const SizeFinderCall &call)
{
    const quint64 sector = call.engine.SectorBytes();
    auto isMainHeader = [](const quint8 *main) {
        return ReadLittleEndian16(main) == 0xEA60 && ReadLittleEndian32(main + 12) == ReadLittleEndian32(main + 16)
            && ReadLittleEndian32(main + 12) != 0;
    };
    {
        // Most sectors that begin like an archive are none: the main header
        // is looked at in the first sector before the big window is read.
        SourceWindow head(call, sector);
        if (!head.Need(0, 20) || !isMainHeader(head.At(0)))
            return false;
    }
    SourceWindow w(call, 4096 * sector, SourceWindow::Fill::InSteps);
    if (!w.Need(0, 20))
        return false;
    const quint8 *main = w.At(0);
    if (!isMainHeader(main))
        return false;
    quint64 offset = quint64(ReadLittleEndian16(main + 2)) + 10;
    while (!FinderStopped()) {
        if (!w.Holds(offset, 2 * sector) && !w.LoadAt(offset))
            break;
        if (!w.Holds(offset, 4) || ReadLittleEndian16(w.At(offset)) != 0xEA60)
            break;
        const quint16 headerSize = ReadLittleEndian16(w.At(offset) + 2);
        if (headerSize == 0) {
            offset += 4;
            break;
        }
        if (!w.Need(offset, 20))
            break;
        offset += headerSize + 10 + quint64(ReadLittleEndian32(w.At(offset) + 16));
    }
    call.entry->size = offset;
    return true;
}

bool GetStuffItSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, call.engine.SectorBytes());
    if (w.Equals(0, "StuffIt (c)199", 14) && w.Need(84, 4))
        call.entry->size = ReadBigEndian32(w.At(84));
    else if (w.Equals(0, "SIT!", 4) && w.Need(6, 4))
        call.entry->size = ReadBigEndian32(w.At(6));
    else
        return false;
    return true;
}

// BinHex 4.0: the header line, a line break B, then data lines of 64
// characters from the opening ':' on, each followed by a break; the data
// ends at a closing ':'.
bool GetBinHexSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, 2 * sector);
    if (!w.LoadAt(0) || !w.Equals(0, "(This fi", 8) || !w.Equals(8, "le", 2) || !w.Equals(34, "BinHex 4", 8)
        || !w.Equals(42, ".0", 2))
        return false;
    const quint64 firstSector = qMin(sector, w.End());
    const qint64 opening = w.FindInBuffer(45, firstSector, ":", 1);
    if (opening <= 45) // no line break before the data
        return false;
    const QByteArray lineBreak(reinterpret_cast<const char *>(w.At(45)), int(quint64(opening) - 45));
    const quint64 breakBytes = quint64(lineBreak.size());

    quint64 position = quint64(opening) + 64;
    qint64 lastBreak = -1;
    quint64 lastBreakBytes = 0;
    const quint64 maximum = quint64(call.maximumKb) * 1024;
    while (position < maximum) {
        if (FinderStopped())
            return false;
        // A break must be read whole: an unreadable one ends the data.
        if (!w.Need(position, breakBytes))
            break;
        const quint8 *at = w.At(position);
        quint64 taken = 0;
        if (std::memcmp(at, lineBreak.constData(), breakBytes) == 0)
            taken = breakBytes;
        else if (at[0] == quint8(lineBreak[0]))
            taken = (breakBytes >= 2 && at[1] == quint8(lineBreak[1])) ? 2 : 1;
        else
            break;
        lastBreak = qint64(position);
        lastBreakBytes = taken;
        position += taken + 64;
    }

    const quint64 from = lastBreak >= 0 ? quint64(lastBreak) : quint64(opening) + 1;
    if (FinderStopped()) {
        call.entry->size = lastBreak >= 0 ? quint64(lastBreak) : quint64(opening);
        return true;
    }
    SourceWindow tail(call, 2 * sector);
    tail.LoadAt(from);
    const qint64 closing = tail.FindInBuffer(from, tail.LoadLimit(), ":", 1);
    if (closing >= 0)
        call.entry->size = quint64(closing) + 1 + lastBreakBytes;
    else
        call.entry->size = tail.LoadLimit() - 1;
    return true;
}


// --- tar ---------------------------------------------------------------------------------------

constexpr quint64 kTarBlock = 512;
// Writers fill the archive up to a whole record of 20 blocks (tar's default
// blocking factor, also Python's tarfile and bsdtar).
constexpr quint64 kTarRecord = 20 * kTarBlock;

// A header block's checksum: the sum of its bytes, the checksum field
// counted as eight spaces, stored in octal at 148.
bool TarChecksumHolds(const quint8 *h)
{
    quint32 sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? quint32(' ') : h[i];
    quint32 stored = 0;
    int i = 148;
    while (i < 156 && h[i] == ' ')
        ++i;
    int digits = 0;
    for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i, ++digits)
        stored = stored * 8 + quint32(h[i] - '0');
    return digits > 0 && stored == sum;
}

// The size field at 124: octal text, or a big-endian number after a first
// byte with its top bit set (GNU tar's form for sizes of 8 GiB and more).
// False when it is neither.
bool TarEntrySize(const quint8 *h, quint64 &size)
{
    size = 0;
    if (h[124] & 0x80) {
        for (int i = 125; i < 136; ++i) {
            if (size >> 56)
                return false;
            size = (size << 8) | h[i];
        }
        return true;
    }
    int i = 124;
    while (i < 136 && h[i] == ' ')
        ++i;
    for (; i < 136 && h[i] >= '0' && h[i] <= '7'; ++i)
        size = size * 8 + quint64(h[i] - '0');
    return i == 136 || h[i] == 0 || h[i] == ' ';
}

bool AllZero(const quint8 *bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (bytes[i])
            return false;
    return true;
}

// tar: header blocks ("ustar" at 257 in the first), each followed by its
// entry's data in whole blocks, up to the two zero blocks that end the
// archive and the zeros that fill its last record. An archive cut short
// (a block that is neither a header nor zero) ends before that block.
bool GetTarSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, 64 * 1024);
    if (!w.Need(0, kTarBlock) || std::memcmp(w.At(257), "ustar", 5) != 0 || !TarChecksumHolds(w.At(0)))
        return false;
    const quint64 limit = quint64(call.maximumKb) * 1024;
    quint64 at = 0;
    bool ended = false;
    for (;;) {
        if (FinderStopped() || at >= limit || !w.Need(at, kTarBlock))
            break;
        const quint8 *h = w.At(at);
        if (AllZero(h, kTarBlock)) {
            if (!w.Need(at + kTarBlock, kTarBlock) || !AllZero(w.At(at + kTarBlock), kTarBlock))
                break;
            at += 2 * kTarBlock;
            ended = true;
            break;
        }
        quint64 size = 0;
        if (!TarChecksumHolds(h) || !TarEntrySize(h, size))
            break;
        // Links, devices, folders and pipes have no data, whatever their
        // size field says.
        const quint8 kind = h[156];
        if (kind >= '1' && kind <= '6')
            size = 0;
        at += kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock;
    }
    if (ended) {
        const quint64 record = (at + kTarRecord - 1) / kTarRecord * kTarRecord;
        bool zeros = true;
        for (quint64 p = at; zeros && p < record; p += kTarBlock)
            zeros = w.Need(p, kTarBlock) && AllZero(w.At(p), kTarBlock);
        if (zeros)
            at = record;
    }
    call.entry->size = at;
    *call.skipFlag = 1;
    return true;
}

// --- 7-Zip and cabinets ----------------------------------------------------------------------

// 7-Zip: the 32-byte signature header gives the offset (from its end) and
// the length of the header database at the archive's end, which begins
// with its own type byte (1: header, 0x17: packed header).
bool GetSevenZipSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, call.engine.SectorBytes());
    if (!w.Need(0, 32) || !w.Equals(0, "7z\xBC\xAF\x27\x1C", 6) || ByteAt(w, 6) != 0)
        return false;
    const quint64 offset = ReadLittleEndian64(w.At(12));
    const quint64 length = ReadLittleEndian64(w.At(20));
    const quint64 limit = quint64(call.maximumKb) * 1024;
    if (length == 0 || offset > limit || length > limit || 32 + offset + length > limit)
        return false;
    SourceWindow database(call, call.engine.SectorBytes());
    if (!database.Need(32 + offset, 1))
        return false;
    const quint8 type = *database.At(32 + offset);
    if (type != 0x01 && type != 0x17)
        return false;
    call.entry->size = 32 + offset + length;
    *call.skipFlag = 1;
    return true;
}

// Cabinet (format version 1.3): the header holds the cabinet's length.
bool GetCabSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    SourceWindow w(call, call.engine.SectorBytes());
    if (!w.Need(0, 36) || !w.Equals(0, "MSCF\0\0\0\0", 8))
        return false;
    const quint8 *h = w.At(0);
    const quint32 length = ReadLittleEndian32(h + 8);
    const quint32 files = ReadLittleEndian32(h + 16);
    if (h[24] != 3 || h[25] != 1 || length < 36 || files < 36 || files >= length
        || ReadLittleEndian16(h + 26) == 0 || ReadLittleEndian16(h + 28) == 0)
        return false;
    call.entry->size = length;
    *call.skipFlag = 1;
    return true;
}

// --- bzip2 -------------------------------------------------------------------------------------

constexpr quint64 kBzipBlockMagic = 0x314159265359ull; // pi, before each block
constexpr quint64 kBzipEndMagic = 0x177245385090ull;   // sqrt(pi), then the stream's CRC
constexpr quint64 kMagicMask = 0xFFFFFFFFFFFFull;

// "BZh", the block size '1' to '9', then a block or the end of the stream.
bool BzipStreamStartsAt(SourceWindow &w, quint64 at)
{
    if (!w.Need(at, 10) || std::memcmp(w.At(at), "BZh", 3) != 0 || w.At(at)[3] < '1' || w.At(at)[3] > '9')
        return false;
    quint64 magic = 0;
    for (int i = 4; i < 10; ++i)
        magic = (magic << 8) | w.At(at)[i];
    return magic == kBzipBlockMagic || magic == kBzipEndMagic;
}

// Whether bits 16 to 31 of the last 64 bits shifted in can belong to a
// block or end mark that ends within the last byte (at any of its 8 bit
// positions): a mark 0 to 7 bits from the end always covers them, so the
// 8 positions need testing only where they match, about 16 in 65,536 bytes.
class BzipMarkFilter
{
public:
    BzipMarkFilter()
    {
        for (const quint64 magic : {kBzipBlockMagic, kBzipEndMagic})
            for (int shift = 0; shift < 8; ++shift) {
                const quint32 field = quint32(magic >> (16 - shift)) & 0xFFFF;
                m_bits[field >> 6] |= quint64(1) << (field & 63);
            }
    }
    bool MayEndHere(quint64 bits) const
    {
        const quint32 field = quint32(bits >> 16) & 0xFFFF;
        return (m_bits[field >> 6] >> (field & 63)) & 1;
    }

private:
    quint64 m_bits[1024] = {};
};

// bzip2: blocks are not byte-aligned, and only the end-of-stream mark says
// where the stream ends: 48 bits, then its 32-bit CRC, then the bits up to
// the next byte. A further stream right after it (parallel compressors
// write one per chunk) belongs to the file. Blocks are at most 900 kB of
// text; when no block or end mark follows within a few times that, the
// stream is broken there and is taken up to that point.
bool GetBzip2Size(const SizeFinderCall &call)
{
    constexpr quint64 kWindow = 1024 * 1024;
    constexpr quint64 kGap = 4 * 1024 * 1024;
    static const BzipMarkFilter filter;
    if (FinderStopped())
        return false;
    SourceWindow w(call, kWindow, SourceWindow::Fill::InSteps);
    if (!BzipStreamStartsAt(w, 0))
        return false;
    const quint64 limit = quint64(call.maximumKb) * 1024;
    quint64 lastMark = 4; // the byte of the last magic found
    quint64 end = 0;
    quint64 p = 4;        // the next byte to shift in
    quint64 bits = 0;
    quint64 filled = 0;   // bits in `bits` since the stream's start
    while (p < limit && p < lastMark + kGap) {
        if (!w.Holds(p, 1)) {
            if (FinderStopped() || !w.LoadAt(p) || !w.Holds(p, 1))
                break;
        }
        const quint8 *bytes = w.At(p);
        // What is read so far: the bits carry over to the next step.
        const quint64 count = qMin(w.InMemory(), qMin(limit, lastMark + kGap)) - p;
        quint64 i = 0;
        bool streamEnded = false;
        for (; i < count; ++i) {
            bits = (bits << 8) | bytes[i];
            filled += 8;
            if (filled < 48 || !filter.MayEndHere(bits))
                continue;
            for (int shift = 0; shift < 8; ++shift) {
                const quint64 value = (bits >> shift) & kMagicMask;
                if (value == kBzipBlockMagic) {
                    lastMark = p + i;
                } else if (value == kBzipEndMagic) {
                    // The mark ends `shift` bits before the end of byte p + i.
                    const quint64 endBit = (p + i + 1) * 8 - quint64(shift) + 32;
                    end = (endBit + 7) / 8;
                    streamEnded = true;
                    break;
                }
            }
            if (streamEnded)
                break;
        }
        if (!streamEnded) {
            p += count;
            continue;
        }
        if (!BzipStreamStartsAt(w, end))
            break;
        lastMark = end + 4;
        p = end + 4;
        bits = 0;
        filled = 0;
    }
    if (end == 0) {
        // No end mark: up to where the blocks stopped.
        call.entry->size = qMin(limit, lastMark + kWindow);
        return true;
    }
    call.entry->size = end;
    *call.skipFlag = 1;
    return true;
}

} // namespace

void RegisterArchiveFinders(SizeFinderRegistry &registry)
{
    registry.Register(96, GetBzip2Size);
    registry.Register(217, GetCabSize);
    registry.Register(218, GetSevenZipSize);
    registry.Register(221, GetTarSize);
    registry.Register(97, GetRarSize);
    registry.Register(216, GetArjSize);
    registry.Register(93, GetStuffItSize);
    registry.Register(94, GetStuffItSize);
    registry.Register(98, GetBinHexSize);
}
