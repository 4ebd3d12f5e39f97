// Movies whose parts lie apart on removable media: cameras often leave a
// movie header ("moov") in one place and its media data ("mdat") in another.
// A deep scan keeps three program-wide lists (members of GlobalApp): the
// movies that the movie finders could only partly size, and the "mdat" and
// "moov" atoms seen at the start of a sector without a file of their own.
// After the scan the video post-processing (VideoPostProcessing.cpp) joins
// orphans to movies.
//
// The record types and their freeing are header-only: the application
// object's tear-down frees the lists without linking the engine.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <vector>

static_assert(sizeof(void *) == 8, "the movie record keeps 64-bit pointers at fixed offsets");

// One chunk offset of a movie's "stco"/"co64" tables, in table order.
struct ChunkOffsetNode
{
    ChunkOffsetNode *next;
    quint64 offset; // from the start of the movie's file
};

// FoundVideoRecord::kind.
enum FoundVideoKind : quint8 {
    VideoHeaderFirst = 0,   // header found, no media data attached yet
    VideoMdatAttached = 1,  // after a by-mdat run: joined to a type-offset-4 orphan, or tried without success
    VideoDataFirstAt500 = 2, // data-first movie whose "mdat" type lies at byte 500 of a base unit
    VideoMdatAttachedAt500 = 4, // joined to a type-offset-500 orphan
    VideoDataFirst = 5,     // data-first movie
};

// Bytes a kind-4 join adds beyond the orphan's own size: the media data count
// as starting 131,072 bytes before the orphan's sector, plus the bytes around
// its header.
constexpr quint64 kMdatAt500Extra = 131568;
constexpr qint64 kMdatAt500Lead = 131072;

// One movie of FoundVideoList. Scan-information files store each registered
// record in exactly these 61 bytes (little-endian, links 0), so the layout is
// a file format. In memory the fields are native.
#pragma pack(push, 1)
struct FoundVideoRecord
{
    FoundVideoRecord *next;        // 0  list link (meaningless in a file)
    qint64 recordSector;           // 8  movie start sector + its ftyp size / sector size
    quint32 headerLength;          // 16 bytes from the record sector to the end of the part found together
    qint64 mediaDataLocation;      // 20 kinds 2, 5: byte position of the own "mdat" from the record
                                   //    sector; kinds 1, 4: sector of the attached orphan "mdat"
    quint32 mediaDataOffset;       // 28 the attached orphan's type offset in its sector (4 or 500)
    quint32 mediaDataSize;         // 32
    qint64 movieHeaderSector;      // 36 sector of the attached orphan "moov"
    quint32 movieHeaderSize;       // 44
    quint32 videoKey;              // 48 the found entry's rawKey
    quint8 kind;                   // 52 FoundVideoKind
    ChunkOffsetNode *chunkOffsets; // 53 (0 in a file)
};
#pragma pack(pop)

constexpr int kFoundVideoRecordBytes = 61;
static_assert(sizeof(FoundVideoRecord) == kFoundVideoRecordBytes, "FoundVideoRecord is 61 bytes");
static_assert(offsetof(FoundVideoRecord, next) == 0 && offsetof(FoundVideoRecord, recordSector) == 8,
              "record sector");
static_assert(offsetof(FoundVideoRecord, headerLength) == 16
                  && offsetof(FoundVideoRecord, mediaDataLocation) == 20,
              "header and media data");
static_assert(offsetof(FoundVideoRecord, mediaDataOffset) == 28
                  && offsetof(FoundVideoRecord, mediaDataSize) == 32,
              "media data");
static_assert(offsetof(FoundVideoRecord, movieHeaderSector) == 36
                  && offsetof(FoundVideoRecord, movieHeaderSize) == 44,
              "movie header");
static_assert(offsetof(FoundVideoRecord, videoKey) == 48 && offsetof(FoundVideoRecord, kind) == 52
                  && offsetof(FoundVideoRecord, chunkOffsets) == 53,
              "key, kind and chunk list");

// One entry of OrphanMdatList or OrphanMoovList (memory only).
struct OrphanAtomRecord
{
    OrphanAtomRecord *next;
    qint64 sector;       // sector whose bytes 4-7 (or 500-503) hold the atom's type
    quint32 size;        // the atom's 32-bit size (for "mdat" with size 1, the low half of the 64-bit size)
    quint32 typeOffset;  // 4 or 500
    quint8 used;         // 1 once joined to a movie
    quint8 kind;         // 1 for type offset 4, 4 for 500; a joined "moov" takes its movie's kind
    ChunkOffsetNode *chunkOffsets; // "moov" only
};

inline void FreeChunkOffsetList(ChunkOffsetNode *head)
{
    while (head) {
        ChunkOffsetNode *next = head->next;
        delete head;
        head = next;
    }
}

// Frees a list of records (orphans or movies) with each one's chunk offsets.
template <typename Record>
void FreeRecordsWithChunkOffsets(Record *head)
{
    while (head) {
        Record *next = head->next;
        FreeChunkOffsetList(head->chunkOffsets);
        delete head;
        head = next;
    }
}

inline void FreeOrphanAtomList(OrphanAtomRecord *head) { FreeRecordsWithChunkOffsets(head); }
inline void FreeFoundVideoRecordList(FoundVideoRecord *head) { FreeRecordsWithChunkOffsets(head); }

inline std::size_t CountChunkOffsets(const ChunkOffsetNode *head)
{
    std::size_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

// A chunk-offset list being built: appends in table order. A failed
// allocation appends nothing.
struct ChunkOffsetChain
{
    ChunkOffsetNode *head = nullptr;
    ChunkOffsetNode *tail = nullptr;

    // Continues an existing list.
    static ChunkOffsetChain From(ChunkOffsetNode *head);
    bool Append(quint64 offset);
    // Appends the entries of the "stco" (4-byte entries) or "co64" (8-byte)
    // box whose size field is at buffer[at]: the count at +12, the entries
    // from +16 on, big-endian, only whole entries inside the buffer and at
    // most the count. Returns the number appended.
    std::size_t AppendTable(const quint8 *buffer, std::size_t bufferBytes, std::size_t at, bool wide);
};

// --- The program-wide lists (GlobalApp) ---------------------------------------

// Stored form of a record: 61 bytes, little-endian, both links 0.
void StoreFoundVideoRecord(const FoundVideoRecord &record, quint8 *out);
// A record from its stored form; both links null.
void LoadFoundVideoRecord(const quint8 *in, FoundVideoRecord *record);

// Appends a zeroed record with its sector and key to FoundVideoList; null
// when it cannot be allocated. The record is not yet in FoundVideoIndex.
FoundVideoRecord *AppendFoundVideoRecord(qint64 recordSector, quint32 videoKey);
// Unlinks the record last appended (a movie finder that gives up) and frees
// it with its chunk offsets; nothing when it is not the list's last.
void DropLastFoundVideoRecord(FoundVideoRecord *record);
// Appends chunk offsets, in order, after the record's own.
bool AppendChunkOffsets(FoundVideoRecord *record, const quint64 *offsets, std::size_t count);
// Enters the record in GlobalApp::FoundVideoIndex under its key.
void RegisterFoundVideoRecord(FoundVideoRecord *record);

// Appends an orphan (used 0) to OrphanMdatList or OrphanMoovList; null when
// it cannot be allocated.
OrphanAtomRecord *AppendOrphanMdat(qint64 sector, quint32 size, quint32 typeOffset, quint8 kind);
OrphanAtomRecord *AppendOrphanMoov(qint64 sector, quint32 size);

// Empty one orphan list with its chunk lists (the movie finders' pruning).
void FreeOrphanMdatList();
void FreeOrphanMoovList();
// Empties the three lists, GlobalApp::FoundVideoIndex and the found entries'
// key index (GlobalApp::FoundRawKeyIndex): the readers' reset.
void FreeVideoLists();

// --- A joined movie's parts on the source ------------------------------------

// One part of a movie whose pieces lie apart: its first sector and its bytes.
struct VideoPiece
{
    qint64 sector;
    quint64 bytes;
};

// The parts of a joined movie in the order its file is rebuilt, for the
// savers and hashers of every reader (`sectorBytes` of the source):
//  - kind 1: the found part, then the attached "mdat" orphan;
//  - kind 5: the found part with its own media data, then the "moov" orphan;
//  - kind 2: the found part, the media data that end where the "moov"
//    orphan begins (when there is one and its size is above 16), the orphan;
//  - kind 4: the found part, then the "mdat" orphan from 131,568 bytes
//    before its type at byte 500 (when there is one).
// Other kinds give no parts. Parts of no bytes, or that begin before sector
// 0 or at or past `sourceEndSector` (when above 0), are left out.
std::vector<VideoPiece> FoundVideoPieces(const FoundVideoRecord &record, quint32 sectorBytes,
                                         qint64 sourceEndSector);
