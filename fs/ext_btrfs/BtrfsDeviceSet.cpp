/*
 * Turns chunk items into checked Chunk records, keeps them in a map without overlaps, and reads
 * logical addresses through the members they name. Parsing comes first and refuses whatever the
 * later arithmetic could not bear, such as sums that wrap or a row without data strips. Members
 * are best added before chunks, because AddChunk looks up their sizes, and NoteMissingMembers
 * counts over whatever both maps hold when it is called. A read goes from chunk to strip to
 * device, and ReadDevice is the one place that calls a member's reader.
 */
#include "fs/ext_btrfs/BtrfsDeviceSet.h"

#include "disk/VirtualRaid.h"
#include "fs/ext_btrfs/BtrfsStructures.h"

#include <QByteArray>

#include <array>
#include <cstring>
#include <limits>
#include <set>

namespace btrfs {

namespace {

// kProfileMask in the header spells these four bits as bare shifts, so a change here has to be
// made there too.
constexpr quint64 kRaid0 = 1ULL << 3;
constexpr quint64 kRaid10 = 1ULL << 6;
constexpr quint64 kRaid5 = 1ULL << 7;
constexpr quint64 kRaid6 = 1ULL << 8;
// Every writer uses 64 KiB; anything from one 4 KiB sector up is read.
constexpr quint64 kMinStripeLength = 4096;
constexpr quint64 kMaxStripeLength = 1ULL << 30;

// Each round clears the lowest set bit, so the loop runs once per set bit: 0b101000 becomes
// 0b100000, then 0, and gives 2.
int Bits(quint64 v)
{
    int n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

quint32 ParityStripes(const Chunk &c)
{
    return (c.profile & kRaid6) ? 2 : (c.profile & kRaid5) ? 1 : 0;
}

// Decides whether a chunk goes through strip arithmetic. The stripe length is validated for these
// profiles alone, so code for the others must not divide by it.
bool Striped(const Chunk &c)
{
    return (c.profile & (kRaid0 | kRaid10 | kRaid5 | kRaid6)) != 0;
}

QString Number(quint64 v)
{
    return QString::number(v);
}

} // namespace

// With 4 stripes, RAID0 gives 4, RAID10 with 2 sub-stripes gives 2, RAID5 gives 3 and RAID6 gives
// 2. The result is 0 where a hand-built chunk has too few stripes, so callers that divide by it
// test for that or rely on ParseChunk's count checks.
quint32 Chunk::DataStripes() const
{
    const quint32 n = quint32(stripes.size());
    if (profile & kRaid0)
        return n;
    if (profile & kRaid10)
        return subStripes ? n / subStripes : 0;
    if (profile & (kRaid5 | kRaid6))
        return n > ParityStripes(*this) ? n - ParityStripes(*this) : 0;
    return 1;
}

// A RAID5 chunk of 2 GiB on 3 stripes has 2 data stripes and takes 1 GiB on each device; a RAID1
// chunk takes its full length on each.
quint64 Chunk::DeviceBytes() const
{
    const quint32 d = DataStripes();
    return d ? length / d : 0;
}

QString Chunk::ProfileName() const
{
    // The whole masked value is compared, so no profile bit at all, and also a mix of several,
    // falls to the default.
    switch (profile & kProfileMask) {
    case kRaid0: return QStringLiteral("RAID0");
    case kProfileRaid1: return QStringLiteral("RAID1");
    case kProfileDup: return QStringLiteral("DUP");
    case kRaid10: return QStringLiteral("RAID10");
    case kRaid5: return QStringLiteral("RAID5");
    case kRaid6: return QStringLiteral("RAID6");
    case kProfileRaid1C3: return QStringLiteral("RAID1C3");
    case kProfileRaid1C4: return QStringLiteral("RAID1C4");
    default: return QStringLiteral("single");
    }
}

// The item is built in a local chunk and moved to `out` as the last step, so a refused item leaves
// `out` as it was.
const char *ParseChunk(const quint8 *data, quint32 bytes, quint64 logical, Chunk &out)
{
    if (!data || bytes < 0x30)
        return "a chunk item is shorter than its fields";
    Chunk c;
    c.logical = logical;
    c.length = Le64(data);
    c.stripeLength = Le64(data + 0x10);
    // The mask drops the data, system and metadata bits, so a profile of 0 means a single chunk
    // from here on.
    c.profile = Le64(data + 0x18) & kProfileMask;
    const quint16 count = Le16(data + 0x2C);
    c.subStripes = Le16(data + 0x2E);
    if (count == 0)
        return "a chunk item has no stripes";
    if (count > kMaxChunkStripes)
        return "a chunk item has more stripes than any volume";
    // Stripe entries start at 0x30 and take 32 bytes each: an item with 2 stripes needs 48 + 64 =
    // 112 bytes. This must hold before the loop below reads them.
    if (quint64(bytes) < 0x30 + quint64(count) * 32)
        return "a chunk item is shorter than its stripes";
    // Keeps logical + length from wrapping; LogicalEnd adds the two without a test of its own.
    if (c.length == 0 || c.length > std::numeric_limits<quint64>::max() - logical)
        return "a chunk's length is 0 or runs past the end of the address space";
    // The helpers test bits one after another while the switch below compares the whole value;
    // they agree only when at most one bit is set.
    if (Bits(c.profile) > 1)
        return "a chunk item names several profiles at once";
    c.stripes.reserve(count);
    for (quint32 s = 0; s < count; ++s)
        c.stripes.push_back({Le64(data + 0x30 + s * 32), Le64(data + 0x30 + s * 32 + 8)});
    const quint32 n = count;
    bool fits = true;
    // These counts leave every striped profile at least one data stripe, which the modulo further
    // down needs. NoteMissingMembers also relies on RAID10 having exactly 2 sub-stripes, since it
    // walks the stripes in pairs. RAID0 and single take any count from 1 up.
    switch (c.profile) {
    case kProfileDup: fits = n == 2; break;
    case kProfileRaid1: fits = n >= 2; break;
    case kProfileRaid1C3: fits = n >= 3; break;
    case kProfileRaid1C4: fits = n >= 4; break;
    case kRaid10: fits = c.subStripes == 2 && n >= 2 && n % 2 == 0; break;
    case kRaid5: fits = n >= 2; break;
    case kRaid6: fits = n >= 3; break;
    default: break;
    }
    if (!fits)
        return "a chunk's stripe count does not fit its profile";
    if (Striped(c)) {
        if (c.stripeLength == 0 || (c.stripeLength & (c.stripeLength - 1)) != 0)
            return "a striped chunk's stripe length is 0 or no power of two";
        if (c.stripeLength < kMinStripeLength || c.stripeLength > kMaxStripeLength)
            return "a striped chunk's stripe length is below 4 KiB or above 1 GiB";
        // A RAID0 chunk of 1 GiB on 3 stripes leaves a remainder of 1 byte and is refused, as
        // DeviceBytes would round down and lose the tail.
        if (c.length % c.DataStripes() != 0)
            return "a striped chunk's length does not divide among its stripes";
    }
    // AddChunk later adds these same two numbers without an overflow test, so the limit is
    // enforced here.
    for (const ChunkStripe &s : c.stripes)
        if (s.offset > std::numeric_limits<quint64>::max() - c.DeviceBytes())
            return "a chunk's stripe runs past the end of the address space";
    out = std::move(c);
    return nullptr;
}

// Entries are appended as they are parsed: when a later one is refused, those before it stay in
// `out`.
const char *ParseSystemChunkArray(const QByteArray &array, std::vector<Chunk> &out)
{
    const auto *p = reinterpret_cast<const quint8 *>(array.constData());
    const quint32 size = quint32(array.size());
    quint32 at = 0;
    while (at < size) {
        // 17 bytes of key plus the 0x30 fixed bytes must be there before the key and the stripe
        // count at 0x2C can be read.
        if (size - at < 17 + 0x30)
            return "the system chunk array ends inside an entry";
        const Key key = ReadKey(p + at);
        if (key.type != KeyChunkItem)
            return "the system chunk array holds an entry that is no chunk item";
        at += 17;
        const quint32 count = Le16(p + at + 0x2C);
        // With 2 stripes the item is 48 + 64 = 112 bytes, so with its key the entry moves `at` on
        // by 129.
        const quint64 itemBytes = 0x30 + quint64(count) * 32;
        if (itemBytes > size - at)
            return "the system chunk array ends inside an entry";
        Chunk c;
        // The key's offset is the chunk's logical start; the item itself does not carry it.
        if (const char *why = ParseChunk(p + at, quint32(itemBytes), key.offset, c))
            return why;
        out.push_back(std::move(c));
        at += quint32(itemBytes);
    }
    return nullptr;
}

namespace {

// Updates the raw register without the inversions at start and end, which Crc32c applies. That
// lets the hardware path hand over its register for the last few bytes.
quint32 Crc32cTable(quint32 crc, const quint8 *data, quint32 bytes)
{
    // Built once, on the first call. The constant is the Castagnoli polynomial in reflected form,
    // hence the test of the low bit and the shifts to the right.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (quint32 i = 0; i < bytes; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
// The SSE 4.2 instruction computes the same polynomial, 8 bytes a step.
__attribute__((target("sse4.2"))) quint32 Crc32cHardware(quint32 crc, const quint8 *data, quint32 bytes)
{
    quint64 c = crc;
    quint32 i = 0;
    // Takes whole words only; the copy through memcpy allows data at any alignment. Of 20 bytes,
    // two words are done here and the last 4 go through the table.
    for (; i + 8 <= bytes; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, 8);
        c = __builtin_ia32_crc32di(c, word);
    }
    return Crc32cTable(quint32(c), data + i, bytes - i);
}
#endif

} // namespace

quint32 Crc32c(const quint8 *data, quint32 bytes)
{
#if defined(__x86_64__)
    // The CPU is asked once and the answer kept. Without this test the SSE 4.2 instruction would
    // fault on a processor that lacks it.
    static const bool hardware = __builtin_cpu_supports("sse4.2");
    if (hardware)
        return Crc32cHardware(0xFFFFFFFFu, data, bytes) ^ 0xFFFFFFFFu;
#endif
    return Crc32cTable(0xFFFFFFFFu, data, bytes) ^ 0xFFFFFFFFu;
}

// The checksum field is 32 bytes wide but a crc32c fills only its first 4, so just those are
// compared. A null node, or one with nothing after the field, does not match.
bool NodeChecksumMatches(const quint8 *node, quint32 bytes)
{
    return node && bytes > 32 && Crc32c(node + 32, bytes - 32) == Le32(node);
}

// --- The set -----------------------------------------------------------------------------------

bool DeviceSet::AddMember(quint64 devId, quint64 bytes, MemberRead read)
{
    // An empty reader is refused here because ReadDevice calls it untested. A size of 0 is
    // accepted and stands for unknown, which turns the end-of-device tests off.
    if (!read || m_members.count(devId))
        return false;
    m_members[devId] = {bytes, std::move(read)};
    return true;
}

void DeviceSet::Note(const QString &sentence)
{
    // The comparison is by full text, so a second NoteMissingMembers over an unchanged set adds
    // nothing, while changed counts make a new sentence.
    if (!m_notes.contains(sentence))
        m_notes << sentence;
}

// Keeps m_chunks free of overlaps, the rule ChunkAt and LogicalEnd build on. False also comes
// back, without a note, for a chunk already held, so it does not always mean trouble.
bool DeviceSet::AddChunk(const Chunk &chunk)
{
    auto next = m_chunks.lower_bound(chunk.logical);
    // `next` starts at or after the new chunk, so the subtraction cannot wrap. A new chunk at 100
    // with length 50 collides with one at 140 (40 < 50) but not with one at 150.
    if (next != m_chunks.end() && next->first - chunk.logical < chunk.length) {
        // Only start and length are compared: the first chunk stands even if the stripes differ.
        if (next->first == chunk.logical && next->second.length == chunk.length)
            return false; // the same chunk met twice
        Note(QStringLiteral("The chunk at logical %1 overlaps the chunk at %2; it is left out.")
                 .arg(Number(chunk.logical), Number(next->first)));
        return false;
    }
    if (next != m_chunks.begin()) {
        // Kept chunks do not overlap, so only the nearest one before can reach into the new one.
        const Chunk &before = std::prev(next)->second;
        if (chunk.logical - before.logical < before.length) {
            Note(QStringLiteral("The chunk at logical %1 overlaps the chunk at %2; it is left out.")
                     .arg(Number(chunk.logical), Number(before.logical)));
            return false;
        }
    }
    for (size_t s = 0; s < chunk.stripes.size(); ++s) {
        const auto member = m_members.find(chunk.stripes[s].devId);
        // With no member or no known size there is no end to compare with; absent members are left
        // to NoteMissingMembers.
        if (member == m_members.end() || member->second.bytes == 0)
            continue;
        if (chunk.stripes[s].offset + chunk.DeviceBytes() > member->second.bytes)
            Note(QStringLiteral("The %1 chunk at logical %2 places stripe %3 past the end of device id %4 "
                                "(%5 bytes); what lies beyond it is read from the other stripes or not at all.")
                     .arg(chunk.ProfileName(), Number(chunk.logical))
                     .arg(s)
                     .arg(chunk.stripes[s].devId)
                     .arg(member->second.bytes));
    }
    m_chunks.emplace(chunk.logical, chunk);
    return true;
}

// The last chunk starting at or before the address is the only one that can hold it. A chunk at
// 100 with length 50 answers for 149, not for 150. The pointer stays valid when more chunks are
// added, since map entries do not move.
const Chunk *DeviceSet::ChunkAt(quint64 logical) const
{
    auto it = m_chunks.upper_bound(logical);
    if (it == m_chunks.begin())
        return nullptr;
    --it;
    return logical - it->first < it->second.length ? &it->second : nullptr;
}

quint64 DeviceSet::LogicalEnd() const
{
    return m_chunks.empty() ? 0 : m_chunks.rbegin()->first + m_chunks.rbegin()->second.length;
}

// An address inside a chunk gives the start of the following chunk, not of the one it lies in;
// only an exact start returns itself.
quint64 DeviceSet::NextChunkStart(quint64 logical) const
{
    const auto it = m_chunks.lower_bound(logical);
    return it == m_chunks.end() ? LogicalEnd() : it->first;
}

// Takes the furthest reach of any one member, so one that holds its whole stripe makes the full
// length count, even for RAID0 with other devices gone. With no member present the result is 0.
quint64 DeviceSet::ReadableLength(const Chunk &chunk) const
{
    const quint32 d = chunk.DataStripes();
    const bool striped = Striped(chunk);
    quint64 reach = 0;
    for (const ChunkStripe &s : chunk.stripes) {
        const auto member = m_members.find(s.devId);
        if (member == m_members.end())
            continue;
        // A member of unknown size may hold it all.
        if (!member->second.bytes)
            return chunk.length;
        if (member->second.bytes <= s.offset)
            continue;
        const quint64 room = member->second.bytes - s.offset;
        if (room >= chunk.DeviceBytes())
            return chunk.length;
        // A striped chunk puts one strip of each row on a device: so many
        // whole or begun rows, each a strip on every data stripe.
        const quint64 here = striped && chunk.stripeLength && d
                                 ? (room + chunk.stripeLength - 1) / chunk.stripeLength * chunk.stripeLength * d
                                 : room;
        // With 64 KiB strips, 2 data stripes and 100 KiB of room, the device holds 2 begun rows: 2
        // * 64 KiB * 2 = 256 KiB, cut to the chunk's length.
        reach = qMax(reach, qMin(here, chunk.length));
    }
    return reach;
}

// Alternates between jumping over gaps and passing chunks whose readable part lies behind `at`. An
// address already at or past the end comes back unchanged.
quint64 DeviceSet::NextReadable(quint64 logical) const
{
    const quint64 end = LogicalEnd();
    quint64 at = logical;
    // Each round moves past one chunk: as many rounds as there are chunks.
    while (at < end) {
        const Chunk *c = ChunkAt(at);
        if (!c) {
            at = NextChunkStart(at);
            continue;
        }
        if (at - c->logical < ReadableLength(*c))
            return at;
        // A wrapped sum would send `at` backwards and the loop might never finish.
        if (c->length > std::numeric_limits<quint64>::max() - c->logical)
            return end;
        at = c->logical + c->length;
    }
    return qMax(at, logical);
}

// Works from the layout alone and reads nothing. A chunk that lost two devices is tallied under
// both, and cutBytes adds the whole chunk length, so byte counts of different devices must not be
// summed.
void DeviceSet::NoteMissingMembers()
{
    // Per missing device and profile: chunks read degraded, chunks cut.
    struct Tally
    {
        quint32 degraded = 0, cut = 0;
        quint64 cutBytes = 0;
    };
    std::map<std::pair<quint64, QString>, Tally> tallies;
    for (const auto &entry : m_chunks) {
        const Chunk &c = entry.second;
        // A device may carry several stripes of one chunk, as DUP can: the set counts it once for
        // the tally, while `gone` keeps every stripe.
        std::set<quint64> missing;
        std::vector<bool> gone(c.stripes.size(), false);
        for (size_t s = 0; s < c.stripes.size(); ++s)
            if (!m_members.count(c.stripes[s].devId)) {
                missing.insert(c.stripes[s].devId);
                gone[s] = true;
            }
        if (missing.empty())
            continue;
        quint32 goneCount = 0;
        for (bool g : gone)
            goneCount += g ? 1 : 0;
        // RAID0 matches no branch below and stays false, as it has no second place for a lost
        // strip.
        bool readable = false;
        // Stripes 0 and 1 mirror each other, as do 2 and 3: losing 1 and 2 still leaves all data,
        // losing 0 and 1 does not.
        if (c.profile & kRaid10) {
            readable = true;
            for (size_t s = 0; s + 1 < c.stripes.size(); s += 2)
                readable = readable && !(gone[s] && gone[s + 1]);
        } else if (c.profile & (kRaid5 | kRaid6)) {
            readable = goneCount <= ParityStripes(c);
        } else if (c.profile & (kProfileRaid1 | kProfileDup | kProfileRaid1C3 | kProfileRaid1C4)) {
            readable = goneCount < c.stripes.size();
        } else if (c.profile == 0) {
            // Only stripe 0 counts, in step with ReadCopies, which reads no other for a single
            // chunk.
            readable = !gone[0];
        }
        for (quint64 dev : missing) {
            Tally &t = tallies[{dev, c.ProfileName()}];
            if (readable) {
                ++t.degraded;
            } else {
                ++t.cut;
                t.cutBytes += c.length;
            }
        }
    }
    for (const auto &t : tallies) {
        const quint64 dev = t.first.first;
        const QString &profile = t.first.second;
        if (t.second.degraded)
            Note(QStringLiteral("Device id %1 of the volume is missing: %2 %3 chunk(s) are read from the other "
                                "members (degraded).")
                     .arg(dev)
                     .arg(t.second.degraded)
                     .arg(profile));
        if (t.second.cut)
            Note(QStringLiteral("Device id %1 of the volume is missing: %2 %3 chunk(s) (%4 bytes) lose what lies on "
                                "it; what the other members hold is read, and files with data on the missing "
                                "member are not saved whole.")
                     .arg(dev)
                     .arg(t.second.cut)
                     .arg(profile)
                     .arg(t.second.cutBytes));
    }
}

// --- Reads ------------------------------------------------------------------------------------

bool DeviceSet::ReadDevice(const ChunkStripe &stripe, quint64 within, quint8 *buffer, quint32 bytes) const
{
    // The limits are written as subtractions so that no sum can wrap. On a member of 1000 bytes,
    // 200 bytes at 900 are refused because only 100 remain; the reader is then not called at all.
    const auto member = m_members.find(stripe.devId);
    if (member == m_members.end() || within > std::numeric_limits<quint64>::max() - stripe.offset)
        return false;
    const quint64 at = stripe.offset + within;
    if (member->second.bytes && (at > member->second.bytes || bytes > member->second.bytes - at))
        return false;
    return member->second.read(at, buffer, bytes);
}

// After false the buffer may hold part of the data or a copy that failed its check, so its content
// must not be used.
bool DeviceSet::Read(quint64 logical, void *buffer, quint32 bytes, const Check &check) const
{
    auto *out = static_cast<quint8 *>(buffer);
    if (!out)
        return false;
    // A check judges one whole read: it must lie in one chunk.
    if (check) {
        const Chunk *c = ChunkAt(logical);
        // For a chunk at 100 with length 50, a checked read of 16 bytes at 140 fails, as only 10
        // remain; the same read without a check would go on into the next chunk.
        return c && bytes <= c->length - (logical - c->logical)
               && ReadInChunk(*c, logical - c->logical, out, bytes, check);
    }
    return ReadPieces(logical, out, bytes, false);
}

bool DeviceSet::ReadFirstChoice(quint64 logical, void *buffer, quint32 bytes) const
{
    auto *out = static_cast<quint8 *>(buffer);
    return out && ReadPieces(logical, out, bytes, true);
}

// Stops at the first gap or failed piece, with earlier pieces already written. Zero bytes succeed
// without looking up a chunk.
bool DeviceSet::ReadPieces(quint64 logical, quint8 *out, quint32 bytes, bool firstOnly) const
{
    quint32 done = 0;
    while (done < bytes) {
        const quint64 at = logical + done;
        if (at < logical)
            return false;
        const Chunk *c = ChunkAt(at);
        if (!c)
            return false;
        const quint64 offset = at - c->logical;
        const quint32 piece = quint32(qMin<quint64>(bytes - done, c->length - offset));
        if (!ReadInChunk(*c, offset, out + done, piece, {}, firstOnly))
            return false;
        done += piece;
    }
    return true;
}

// Expects the range to lie inside the chunk, which both callers see to. `firstOnly` arrives only
// without a check, so the rebuilding second pass cannot run for it.
bool DeviceSet::ReadInChunk(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes,
                            const Check &check, bool firstOnly) const
{
    if (!Striped(chunk))
        return ReadCopies(chunk, offset, buffer, bytes, check, firstOnly);
    if (ReadStriped(chunk, offset, buffer, bytes, check, false, firstOnly))
        return true;
    // A parity row's strips read but the whole fails its check: each strip
    // rebuilt from the others in turn.
    return check && (chunk.profile & (kRaid5 | kRaid6)) && ReadStriped(chunk, offset, buffer, bytes, check, true);
}

bool DeviceSet::ReadCopies(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes,
                           const Check &check, bool firstOnly) const
{
    // Single chunks have one copy whatever else their item lists.
    const size_t copies = chunk.profile == 0 || firstOnly ? 1 : chunk.stripes.size();
    // Each copy is one unbroken run on its device, so the chunk offset serves as it is. The next
    // copy overwrites one that failed its check.
    for (size_t c = 0; c < copies; ++c)
        if (ReadDevice(chunk.stripes[c], offset, buffer, bytes) && (!check || check(buffer, bytes)))
            return true;
    return false;
}

// With `rebuildAll` the check is called untested, so it must be given; ReadInChunk sees to that.
bool DeviceSet::ReadStriped(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes, const Check &check,
                            bool rebuildAll, bool firstOnly) const
{
    const quint64 sl = chunk.stripeLength;
    const quint32 n = quint32(chunk.stripes.size());
    const quint32 dataStripes = chunk.DataStripes();
    if (!sl || !dataStripes)
        return false;
    struct Piece
    {
        quint64 stripeNr, within;
        quint32 at, bytes;
    };
    std::vector<Piece> pieces;
    // With 64 KiB strips, 1000 bytes at offset 65000 become 536 bytes at the end of strip 0 and
    // 464 at the start of strip 1, placed at 0 and 536 in the buffer.
    for (quint32 done = 0; done < bytes;) {
        const quint64 o = offset + done;
        const quint64 within = o % sl;
        const quint32 piece = quint32(qMin<quint64>(bytes - done, sl - within));
        pieces.push_back({o / sl, within, done, piece});
        done += piece;
    }
    auto readPiece = [&](const Piece &p, int copyFirst, bool rebuild) {
        quint8 *to = buffer + p.at;
        if (chunk.profile & kRaid0) {
            // On 3 stripes, strip 7 lies on stripe 1 in row 2.
            const quint32 index = quint32(p.stripeNr % n);
            return ReadDevice(chunk.stripes[index], (p.stripeNr / n) * sl + p.within, to, p.bytes);
        }
        if (chunk.profile & kRaid10) {
            const quint32 factor = dataStripes;
            // With 4 stripes in pairs, strip 5 belongs to the second pair, stripes 2 and 3, in row
            // 2. `copyFirst` of 1 starts with stripe 3 and wraps round to 2.
            const quint32 index = quint32(p.stripeNr % factor) * chunk.subStripes;
            const quint64 row = p.stripeNr / factor;
            for (quint32 k = 0; k < (firstOnly ? 1u : quint32(chunk.subStripes)); ++k) {
                const quint32 copy = index + (k + quint32(copyFirst)) % chunk.subStripes;
                if (copy < n && ReadDevice(chunk.stripes[copy], row * sl + p.within, to, p.bytes))
                    return true;
            }
            return false;
        }
        return ReadParityStrip(chunk, p.stripeNr / dataStripes, quint32(p.stripeNr % dataStripes), p.within, to,
                               p.bytes, rebuild, firstOnly);
    };
    if (!rebuildAll) {
        // Without a check the first copy that reads is taken, so one try is enough. With one, the
        // next try starts every piece at the other copy, because a bad copy may read without
        // error.
        const int tries = check && (chunk.profile & kRaid10) ? chunk.subStripes : 1;
        for (int first = 0; first < tries; ++first) {
            bool all = true;
            for (const Piece &p : pieces)
                all = all && readPiece(p, first, false);
            if (all && (!check || check(buffer, bytes)))
                return true;
        }
        return false;
    }
    // The check tells that something is wrong but not where, so each round rebuilds one piece and
    // reads the rest the usual way: 3 pieces give up to 3 rounds.
    for (size_t i = 0; i < pieces.size(); ++i) {
        bool all = true;
        for (size_t j = 0; j < pieces.size(); ++j)
            all = all && readPiece(pieces[j], 0, j == i);
        if (all && check(buffer, bytes))
            return true;
    }
    return false;
}

// Parity holds byte by byte, so only the wanted range of each strip in the row is read, at the
// same offset on every device.
bool DeviceSet::ReadParityStrip(const Chunk &chunk, quint64 row, quint32 dataIndex, quint64 within, quint8 *buffer,
                                quint32 bytes, bool rebuild, bool firstOnly) const
{
    const quint32 n = quint32(chunk.stripes.size());
    const quint32 d = chunk.DataStripes();
    const quint64 sl = chunk.stripeLength;
    if (row > std::numeric_limits<quint64>::max() / sl)
        return false;
    const quint64 at = row * sl + within;
    // Data strip i of the row lies on stripe (row + i) mod n; P follows the
    // data, Q follows P.
    const auto stripeOf = [&](quint32 i) { return chunk.stripes[size_t((row % n + i) % n)]; };
    // In row 5 of a 4-stripe RAID6 the data strips lie on stripes 1 and 2, P on 3 and Q on 0. When
    // `rebuild` is set the strip is treated as lost even though it may read.
    if (!rebuild && ReadDevice(stripeOf(dataIndex), at, buffer, bytes))
        return true;
    if (firstOnly)
        return false;
    // Indexed by place in the row, not by device: data from 0 to d - 1, P at d, Q at d + 1. The
    // wanted strip's slot stays empty, so the loops below have to skip it.
    std::vector<QByteArray> strips(n);
    std::vector<bool> ok(n, false);
    for (quint32 i = 0; i < d + ParityStripes(chunk); ++i) {
        if (i == dataIndex)
            continue;
        strips[i] = QByteArray(int(bytes), 0);
        ok[i] = ReadDevice(stripeOf(i), at, reinterpret_cast<quint8 *>(strips[i].data()), bytes);
    }
    std::vector<quint32> missingData;
    for (quint32 i = 0; i < d; ++i)
        if (i != dataIndex && !ok[i])
            missingData.push_back(i);
    const auto bytesOf = [&](quint32 i) { return reinterpret_cast<const quint8 *>(strips[i].constData()); };
    // P is the XOR of all data strips, so taking the others out leaves the wanted one: with data
    // 0x0F and 0x33, P is 0x3C, and 0x3C ^ 0x33 gives 0x0F back. RAID6 uses this way too when P is
    // there.
    if (missingData.empty() && ok[d]) {
        std::memcpy(buffer, bytesOf(d), bytes);
        for (quint32 i = 0; i < d; ++i)
            if (i != dataIndex)
                for (quint32 b = 0; b < bytes; ++b)
                    buffer[b] ^= bytesOf(i)[b];
        return true;
    }
    // The profile test must come first: RAID5 has no strip d + 1, and ok[d + 1] would lie past the
    // end. Beyond this point at most one other data strip is gone, and then P is present.
    if (!(chunk.profile & kRaid6) || !ok[d + 1] || missingData.size() > 1 || (!missingData.empty() && !ok[d]))
        return false;
    // Q' of the data present, then Q ^ Q'.
    std::vector<quint8> q(bytesOf(d + 1), bytesOf(d + 1) + bytes);
    // Each strip is weighted by g to the power of its place in the row. Once the present ones are
    // taken out, q holds g^x D_x, plus g^y D_y if a second strip is gone.
    for (quint32 i = 0; i < d; ++i) {
        if (i == dataIndex || !ok[i])
            continue;
        const quint8 g = GfExp(int(i));
        for (quint32 b = 0; b < bytes; ++b)
            q[b] ^= GfMultiply(bytesOf(i)[b], g);
    }
    const quint8 gx = GfExp(int(dataIndex));
    if (missingData.empty()) {
        // P is gone too: D_x = (Q ^ Q') / g^x.
        for (quint32 b = 0; b < bytes; ++b)
            buffer[b] = GfDivide(q[b], gx);
        return true;
    }
    // Two data strips x and y: ((Q ^ Q') ^ g^y (P ^ P')) / (g^x ^ g^y).
    const quint32 y = missingData.front();
    const quint8 gy = GfExp(int(y));
    for (quint32 b = 0; b < bytes; ++b) {
        // XORing the present data out of P leaves D_x ^ D_y, the second equation needed for two
        // unknowns.
        quint8 p = bytesOf(d)[b];
        for (quint32 i = 0; i < d; ++i)
            if (i != dataIndex && i != y)
                p ^= bytesOf(i)[b];
        // x and y are different places in the row, and the division needs their powers of g to
        // differ as well, since equal ones would make the divisor 0.
        buffer[b] = GfDivide(quint8(q[b] ^ GfMultiply(p, gy)), quint8(gx ^ gy));
    }
    return true;
}

} // namespace btrfs
