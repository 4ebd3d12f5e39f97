// The devices of one BTRFS volume and the chunks that place its logical
// addresses on them: single, DUP, RAID1/1C3/1C4 (copies), RAID0 and RAID10
// (stripes, RAID10 with sub-stripe copies), RAID5 and RAID6 (stripes with
// P and Q rotating over the devices row by row, as the kernel lays them).
//
// A read is split at chunk and stripe boundaries. Copies are tried in
// order until one reads and passes the caller's check (a tree node's
// checksum); a RAID5/6 strip that cannot be read, lies on a missing member
// or fails the check is rebuilt from the rest of its row (XOR of P, or the
// Reed-Solomon Q over GF(2^8) when two are gone). What cannot be read gives
// false, never invented bytes.
//
// Chunk items are outside input: every count, length and stripe is checked
// before it is kept, and a chunk that does not hold together is refused
// with a sentence that says why.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <map>
#include <vector>

namespace btrfs {

constexpr quint64 kProfileData = 1ULL << 0;
constexpr quint64 kProfileSystem = 1ULL << 1;
constexpr quint64 kProfileMetadata = 1ULL << 2;
constexpr quint64 kProfileRaid1 = 1ULL << 4;
constexpr quint64 kProfileDup = 1ULL << 5;
constexpr quint64 kProfileRaid1C3 = 1ULL << 9;
constexpr quint64 kProfileRaid1C4 = 1ULL << 10;
constexpr quint64 kProfileMask = (1ULL << 3) | kProfileRaid1 | kProfileDup | (1ULL << 6) | (1ULL << 7)
                                 | (1ULL << 8) | kProfileRaid1C3 | kProfileRaid1C4;
// The most stripes a chunk item is taken with (the kernel allows far fewer).
constexpr quint32 kMaxChunkStripes = 256;

struct ChunkStripe
{
    quint64 devId = 0;
    quint64 offset = 0; // byte offset on the device
};

struct Chunk
{
    quint64 logical = 0;
    quint64 length = 0;
    quint64 profile = 0; // the type field's profile bits
    quint64 stripeLength = 0;
    quint16 subStripes = 1;
    std::vector<ChunkStripe> stripes;

    // Stripes that hold data in a row (RAID0/10/5/6), 1 for copies.
    quint32 DataStripes() const;
    // Bytes each stripe takes on its device.
    quint64 DeviceBytes() const;
    QString ProfileName() const;
};

// The chunk item at logical `logical` (data `bytes` long): null when it is
// kept in `out`, else why not (short, no stripes, too many, a stripe
// length of 0, not a power of two, below 4 KiB or above 1 GiB, stripe counts the profile cannot
// have, several profiles at once, a length that is no whole number of
// rows or runs past 2^64).
const char *ParseChunk(const quint8 *data, quint32 bytes, quint64 logical, Chunk &out);

// The chunk items of a superblock's system chunk array (key, chunk item,
// its stripes, one after another), in `out`; null when every entry was
// taken, else why the array stops.
const char *ParseSystemChunkArray(const QByteArray &array, std::vector<Chunk> &out);

// crc32c (Castagnoli) of `bytes`, as BTRFS checksums its nodes.
quint32 Crc32c(const quint8 *data, quint32 bytes);
// A tree node (or superblock) whose crc32c over everything after the
// 32-byte checksum field matches the one stored there.
bool NodeChecksumMatches(const quint8 *node, quint32 bytes);

class DeviceSet
{
public:
    using MemberRead = std::function<bool(quint64 offset, void *buffer, quint32 bytes)>;
    using Check = std::function<bool(const quint8 *data, quint32 bytes)>;

    // A member found by its device id; the first one given for an id stands.
    bool AddMember(quint64 devId, quint64 bytes, MemberRead read);
    bool HasMember(quint64 devId) const { return m_members.count(devId) != 0; }
    size_t MemberCount() const { return m_members.size(); }
    // A chunk checked against the members: false (with a sentence in
    // Notes()) when it overlaps one already kept. A stripe that runs past
    // its member's end, or lies on a member that is not there, is noted
    // once; the chunk is kept for what its other stripes give.
    bool AddChunk(const Chunk &chunk);
    const std::map<quint64, Chunk> &Chunks() const { return m_chunks; }
    const Chunk *ChunkAt(quint64 logical) const;
    // The first logical byte past every chunk.
    quint64 LogicalEnd() const;
    // The first chunk start at or after `logical` (LogicalEnd() when none).
    quint64 NextChunkStart(quint64 logical) const;
    // The first logical byte at or after `logical` that some member may
    // give (LogicalEnd() when none): what lies between chunks is passed
    // over, and so is the part of a chunk past the end of every member its
    // stripes lie on.
    quint64 NextReadable(quint64 logical) const;

    // `bytes` at a logical address; `check` (when given) judges each whole
    // read, a copy or rebuild that fails it is passed over.
    bool Read(quint64 logical, void *buffer, quint32 bytes, const Check &check = {}) const;
    // `bytes` at a logical address, each piece from the first place Read
    // tries for it (the first copy, the first of a strip's copies, a parity
    // row's strip itself): false where Read would go on to another copy or
    // a rebuild. Reads of adjacent ranges that all succeed so give what
    // Read gives of them as one.
    bool ReadFirstChoice(quint64 logical, void *buffer, quint32 bytes) const;

    // What the set says of itself: missing members and the chunks they cost,
    // stripes past a member's end, chunks refused. Each sentence once.
    const QStringList &Notes() const { return m_notes; }
    void Note(const QString &sentence);
    // After every chunk is known: a sentence for each chunk the missing
    // members make unreadable in part or whole, and for each one read
    // degraded.
    void NoteMissingMembers();

private:
    struct Member
    {
        quint64 bytes = 0;
        MemberRead read;
    };
    // How far into `chunk` its present members reach (an upper bound: a
    // strip that reads may still fail its check).
    quint64 ReadableLength(const Chunk &chunk) const;
    bool ReadDevice(const ChunkStripe &stripe, quint64 within, quint8 *buffer, quint32 bytes) const;
    // Without a check, chunk by chunk; `firstOnly`: from the first place
    // each piece lies only (ReadFirstChoice).
    bool ReadPieces(quint64 logical, quint8 *out, quint32 bytes, bool firstOnly) const;
    bool ReadInChunk(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes, const Check &check,
                     bool firstOnly = false) const;
    bool ReadCopies(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes, const Check &check,
                    bool firstOnly = false) const;
    bool ReadStriped(const Chunk &chunk, quint64 offset, quint8 *buffer, quint32 bytes, const Check &check,
                     bool rebuildAll, bool firstOnly = false) const;
    // One strip of a RAID5/6 row: read, or rebuilt from the others (never
    // with `firstOnly`).
    bool ReadParityStrip(const Chunk &chunk, quint64 row, quint32 dataIndex, quint64 within, quint8 *buffer,
                         quint32 bytes, bool rebuild, bool firstOnly = false) const;

    std::map<quint64, Member> m_members;
    std::map<quint64, Chunk> m_chunks; // by logical start
    QStringList m_notes;
};

} // namespace btrfs
