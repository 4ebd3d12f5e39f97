// Size finders of page-layout documents. The QuarkXPress kinds are made of
// fixed-size blocks linked into chains; the finders follow the chain from a
// known place to its last block and add a fixed allowance for what follows
// it. A chain that comes back to a block it passed is not followed further
// (it would never end). InDesign documents end with an XMP packet whose
// length the packet states.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/WindowValues.h"

#include <unordered_set>

namespace {

constexpr quint64 kMiB = 1024 * 1024;
constexpr quint64 kAllowance = 102400;

enum class Chain { Ended, RanOut, Circle };

// Follows a chain of 256-byte blocks from the link at `p`: a link of 0 names
// the next block (the number `nextAt` bytes from the link, the next link
// `back` bytes before that block's end), FF FF a count of blocks to step
// over (`countAt` bytes on); any other value ends the chain. `end` follows
// the links as they are read.
Chain FollowBlockChain(const SourceWindow &w, quint64 limit, qint64 p, bool bigEndian, qint64 nextAt,
                       qint64 back, qint64 countAt, qint64 &end)
{
    auto u16 = [&](qint64 at) {
        return bigEndian ? ReadBigEndian16(w.At(quint64(at))) : ReadLittleEndian16(w.At(quint64(at)));
    };
    std::unordered_set<qint64> visited;
    while (p + qMin<qint64>(nextAt, 0) >= 0 && quint64(p + qMax(nextAt, countAt)) + 2 <= limit) {
        if (!visited.insert(p).second)
            return Chain::Circle;
        const quint16 value = u16(p);
        if (value == 0) {
            const quint16 next = u16(p + nextAt);
            end = p + 2;
            if (next == 0)
                return Chain::Ended;
            p = 256 * qint64(next) - back;
        } else if (value == 0xFFFF) {
            const quint16 count = u16(p + countAt);
            end = p + 4;
            if (count == 0)
                return Chain::Ended;
            p += 256 * qint64(count);
        } else {
            return Chain::Ended;
        }
    }
    return Chain::RanOut;
}

// Little-endian versions A and B: from the block-list key K (at 128), the
// chain of 256-byte blocks whose links sit in each block's last two bytes.
bool GetQxpIiSize(const SizeFinderCall &call)
{
    constexpr quint64 kRead = 20 * kMiB;
    SourceWindow w(call, kRead);
    if (!w.LoadAt(0) || !w.InBuffer(0, "\0\0IIXPR3", 8)
        || !(w.InBuffer(8, "A\0A\0DC", 6) || w.InBuffer(8, "B\0B\0DC", 6)))
        return false;
    const char key[2] = {char(*w.At(128)), char(*w.At(129))};
    quint64 end = 0;
    quint64 size = 0;
    for (quint64 from = 252; !FinderStopped();) {
        const qint64 k = w.FindInBuffer(from, kRead, key, 2);
        if (k < 0)
            break;
        const quint64 links = quint64(k) + 2;
        if (!(w.InBuffer(links, "\0\0\0\0", 4) || w.InBuffer(links, "\0\0\xFF\xFF", 4)
              || w.InBuffer(links, "\xFF\xFF\0\0", 4) || w.InBuffer(links, "\xFF\xFF\xFF\xFF", 4))) {
            from = (links / 256 + 1) * 256;
            continue;
        }
        qint64 chainEnd = qint64(end);
        const Chain chain = FollowBlockChain(w, kRead, qint64(links / 256 * 256 + 254), false, -2, 2, 2, chainEnd);
        end = quint64(chainEnd);
        if (chain == Chain::Circle)
            return true; // not found
        if (chain == Chain::Ended) {
            size = end + kAllowance;
            break;
        }
        from = quint64(k) + 3; // the chain ran past what was read
    }
    call.entry->size = size; // 0 without a chain: no file
    return true;
}

// Big-endian versions A, B (a block-list key) and 9 (block ends marked FF).
bool GetQxpMmSize(const SizeFinderCall &call)
{
    constexpr quint64 kRead = 20 * kMiB;
    SourceWindow w(call, kRead);
    if (!w.LoadAt(0) || !w.InBuffer(0, "\0\0MMXPR3", 8))
        return false;
    auto u16 = [&](quint64 at) { return ReadBigEndian16(w.At(at)); };
    auto inside = [&](qint64 at, quint64 bytes) { return at >= 0 && quint64(at) + bytes <= kRead; };
    qint64 end = -1; // not set
    quint64 allowance = kAllowance;
    if (w.InBuffer(8, "\0A\0ADC", 6) || w.InBuffer(8, "\0B\0BDC", 6)) {
        const char key[2] = {char(*w.At(128)), char(*w.At(129))};
        bool ended = false;
        for (quint64 from = 384; !FinderStopped() && !ended;) {
            const qint64 k = w.FindInBuffer(from, kRead, key, 2);
            if (k < 0)
                break; // the scan for K reached the end: the size is E
            if (quint64(k) >= w.End()) {
                // Only zeros are left (an all-zero key): no block holds FF FF,
                // and E runs to the end of the buffer.
                end = qint64(kRead);
                break;
            }
            const quint64 block = quint64(k) / 256 * 256;
            quint64 q = block;
            for (; q < block + 256 && !ended; ++q) {
                if (!w.InBuffer(q, "\xFF\xFF", 2)) {
                    end = qint64(q + 1);
                    continue;
                }
                const Chain chain = FollowBlockChain(w, kRead, qint64(block + 252), true, 2, 4, 4, end);
                if (chain == Chain::Circle)
                    return true; // not found
                ended = chain == Chain::Ended;
                // A chain that runs past what was read: the search for FF FF
                // goes on at the next position.
            }
            from = block + 256;
        }
        if (!ended && end >= 0)
            allowance = 0;
    } else if (w.InBuffer(8, "\0009\0008", 4)) {
        allowance = 20480;
        for (quint64 x = 510; x + 4 <= kRead && !FinderStopped(); x += 256) {
            if (*w.At(x) != 0xFF)
                continue;
            qint64 p = qint64(x + 2);
            quint16 count = u16(quint64(p));
            end = p;
            std::unordered_set<qint64> visited;
            bool ended = false;
            while (!ended) {
                qint64 q = p + 256 * qint64(count) - 2;
                for (;;) {
                    if (!inside(q, 4))
                        break;
                    if (!visited.insert(q).second)
                        return true; // a chain in a circle: not found
                    const quint8 mark = *w.At(quint64(q));
                    if (mark == 0) {
                        const quint8 next = *w.At(quint64(q) + 1);
                        end = q + 2;
                        if (next == 0) {
                            ended = true;
                            break;
                        }
                        q = 256 * qint64(next) - 2;
                    } else if (mark == 0xFF) {
                        count = u16(quint64(q) + 2);
                        end = q + 4;
                        if (count == 0)
                            ended = true;
                        else
                            p = q + 2;
                        break;
                    } else {
                        ended = true;
                        break;
                    }
                }
                if (!inside(q, 4) && !ended)
                    break; // ran past what was read: the next block end
            }
            if (ended)
                break;
        }
    } else {
        return false;
    }
    call.entry->size = end < 0 ? 0 : quint64(end) + allowance;
    return true;
}

// Versions C, D and E: 1 KiB blocks; a link's top byte FF makes it a count
// of blocks to step over, any other value the number of the next block.
bool GetQxpCdeSize(const SizeFinderCall &call, bool bigEndian)
{
    SourceWindow head(call, 64 * 1024);
    if (!head.LoadAt(0) || !head.InBuffer(0, bigEndian ? "\0\0MMXPR3" : "\0\0IIXPR3", 8)
        || !head.InBuffer(12, "X", 1))
        return false;
    static const char *const kLittle[3][2] = {{"C\0C\0", "C C "}, {"D\0D\0", "D D "}, {"E\0E\0", "E E "}};
    static const char *const kBig[3][2] = {{"\0C\0C", " C C"}, {"\0D\0D", " D D"}, {"\0E\0E", " E E"}};
    int version = -1;
    for (int v = 0; v < 3 && version < 0; ++v) {
        const auto &names = bigEndian ? kBig[v] : kLittle[v];
        if (head.InBuffer(8, names[0], 4) || head.InBuffer(8, names[1], 4))
            version = v;
    }
    if (version < 0)
        return false;
    auto u32 = [&](const SourceWindow &w, quint64 at) {
        return bigEndian ? Be32At(w, at) : Le32At(w, at);
    };
    const quint64 v = u32(head, 1052);
    const bool longForm = v >= 984;
    static const quint64 kLongFormPlace[3] = {25596, 32764, 35836};
    quint64 f = 0;
    if (longForm) {
        f = u32(head, kLongFormPlace[version]);
    } else {
        f = u32(head, v + 1060);
    }
    const quint64 allowance = longForm ? 512000 : f <= 400 ? 102400 : f <= 6000 ? 512000 : 1536000;
    qint64 g = 1024 * qint64(longForm || version == 0 ? f : f + 1) - 4;
    SourceWindow w(call, 4 * call.engine.SectorBytes());
    std::unordered_set<qint64> visited;
    while (!FinderStopped()) {
        if (g < 0 || !EnsureAt(w, quint64(g), 6))
            return true; // a failed read: no size
        if (!visited.insert(g).second)
            return true; // a chain in a circle: not found
        const quint8 top = *w.At(quint64(g) + (bigEndian ? 0 : 3));
        if (top == 0xFF) {
            const quint16 count = bigEndian ? Be16At(w, quint64(g) + 4) : Le16At(w, quint64(g) + 4);
            g += 1024 * qint64(count);
            continue;
        }
        const quint32 link = u32(w, quint64(g));
        if (link == 0) {
            g += qint64(allowance);
            break;
        }
        if (link > 524287999)
            return false;
        g = 1024 * qint64(link) - 4;
    }
    call.entry->size = quint64(qMax<qint64>(g, 0));
    return true;
}

// An InDesign document ends with an XMP packet in the pages after the
// highest page number its master pages name; the packet states its length.
bool GetInddSize(const SizeFinderCall &call)
{
    constexpr quint64 kPage = 4096;
    if (FinderStopped())
        return false;
    const quint64 span = 500 * call.engine.SectorBytes();
    SourceWindow w(call, span);
    if (!w.LoadAt(0) || !BytesAt(w, 16, "DOCUMENT", 8) || !w.Holds(24, 1))
        return false;
    const bool littleEndian = *w.At(24) == 1;
    quint64 highest = 0;
    for (const quint64 master : {32768ull, 36864ull}) {
        if (!EnsureAt(w, master, kPage))
            return false;
        for (quint64 at = master + 128; at <= master + 4088; at += 4)
            highest = qMax<quint64>(highest, Le32At(w, at));
    }
    const quint64 first = (highest + 1) * kPage;
    quint64 packetEnd = first + 36; // where the packet would begin
    for (quint64 page = 0; page < 50 && !FinderStopped(); ++page) {
        const quint64 token = first + page * kPage + 36;
        if (!EnsureAt(w, token - 4, 20))
            return false;
        if (BytesAt(w, token, "<?xpacket begin=", 16)) {
            const quint32 length = littleEndian ? Le32At(w, token - 4) : Be32At(w, token - 4);
            packetEnd = token + length;
            break;
        }
    }
    if (packetEnd < 19 || !EnsureAt(w, packetEnd - 19, 14) || !BytesAt(w, packetEnd - 19, "<?xpacket end=", 14))
        return false;
    // The document fills whole pages: its end is the packet's end rounded up
    // to one.
    call.entry->size = (packetEnd + kPage - 1) / kPage * kPage;
    return true;
}

} // namespace

void RegisterPageLayoutFinders(SizeFinderRegistry &registry)
{
    for (quint16 id = 110; id <= 111; ++id)
        registry.Register(id, GetQxpIiSize);
    for (quint16 id = 107; id <= 109; ++id)
        registry.Register(id, GetQxpMmSize);
    for (quint16 id = 117; id <= 123; ++id)
        registry.Register(id, [](const SizeFinderCall &c) { return GetQxpCdeSize(c, false); });
    for (quint16 id = 112; id <= 116; ++id)
        registry.Register(id, [](const SizeFinderCall &c) { return GetQxpCdeSize(c, true); });
    registry.Register(81, GetInddSize);
}
