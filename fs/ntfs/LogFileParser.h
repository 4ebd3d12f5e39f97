// The walk of the NTFS $LogFile journal for deleted files whose MFT record
// lost its data runs. The parser reads the record pages of the log once,
// keeps copies of the images of the journal records that changed those
// files' $DATA mapping pairs (UpdateMappingPairs) and sizes
// (SetNewAttributeSizes), and rebuilds from them each file's former runs and
// size, which it hands to the files' NtfsEmptyDeletedFile nodes.
//
// The log is seen as a ring of 4096-byte pages: the record area begins
// 16 KiB into the file (after the two restart pages) and runs to the end of
// its last run, then starts again at the record area. Page k lies at byte
// 16384 + 4096 k of the file, wherever the runs put it; every position is
// computed in bytes and converted with the volume's sector size.
//
// On-disk fields read (little-endian):
//   record page: 0 "RCRD"; 8 u64 last LSN; 24 u16 next record offset;
//     42..57 the eight update-sequence entries, entry i belonging at bytes
//     510..511 of the page's i-th 512-byte block. Records start at 64; a
//     page carries 4032 bytes of records. A page that begins with four 0xFF
//     bytes was never written.
//   log record: 0 u64 LSN; 8 u64 previous LSN; 24 u32 client data length
//     (the record is 48 bytes longer); 48 u16 redo and 50 u16 undo
//     operation; 52/54 redo offset/length and 56/58 undo offset/length
//     (from byte 48); 64 u16 offset of the attribute in the MFT record;
//     66 u16 offset inside the attribute; 68 u16 512-byte block inside the
//     cluster; 72 u64 target VCN (in $MFT); 80 u64 target LCN.
#pragma once

#include "fs/ntfs/NtfsRecords.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <functional>
#include <vector>

class NTFileSys;

// One empty deleted file as the walk matches it.
struct LogFileTarget
{
    quint32 record = 0;
    quint32 recordCluster = 0;
    quint32 recordVcn = 0;
    quint16 clusterBlockOffset = 0;
    quint16 dataAttributeOffset = 0;
    quint16 runListOffset = 0;
    quint8 attributeKind = 0;
};

// A copy of one journal image that touched a target.
struct LogItem
{
    quint64 lsn = 0;
    quint32 record = 0;
    quint32 clientLength = 0;
    quint16 attributeOffset = 0;
    quint16 dataLength = 0;
    quint16 clusterBlockOffset = 0;
    QByteArray image;
};

// One decoded run of a mapping-pairs image.
struct LogRunNode
{
    qint64 firstCluster = 0;
    quint32 count = 0;
};

// A run list that a group of undo images offers for its record.
struct LogRunCandidate
{
    quint32 record = 0;
    quint64 clusterTotal = 0;
    std::vector<LogRunNode> runs;
    QByteArray image; // what the runs were decoded from
};

// What the rebuilding made of one target.
struct LogFileResult
{
    quint32 record = 0;
    quint64 clusterTotal = 0;
    quint64 size = 0;
    bool resolved = false;
    std::vector<LogRunNode> runs;
    QByteArray runRecords; // count x the record size of the decoder used
    quint32 recordCount = 0;
    quint8 attributeKind = 0;
};

class LogFileParser
{
public:
    // Reads `bytes` at a sector relative to the volume; false on failure.
    using SectorReader = std::function<bool(quint64 sector, quint8 *buffer, quint32 bytes)>;

    static constexpr quint32 kPageBytes = 4096;
    static constexpr quint32 kRecordAreaBytes = 16384;
    static constexpr quint32 kPageDataStart = 64;
    static constexpr quint32 kHeaderBytes = 48;
    static constexpr quint32 kMaxRecordBytes = 409600;
    static constexpr quint32 kMaxPosition = 4096000;
    // At most this many pages are seen as the log (4 GiB).
    static constexpr quint32 kMaxPages = 1u << 20;
    // Images kept from the walk, in bytes; records past this are not kept.
    static constexpr quint64 kMaxKeptBytes = 64ull << 20;

    // `decoder` gives the run decoders (its sector units, sectors per
    // cluster and record size shape them).
    explicit LogFileParser(NTFileSys &decoder);

    // Start values of one pass.
    void Init();
    // Takes the $LogFile runs, the volume's cluster and sector sizes, the
    // empty deleted files (copied into targets; the nodes receive the
    // results) and where pages are read from. False when the geometry or
    // the runs leave no record page.
    bool Setup(const LogFileRun *runs, quint16 sectorsPerCluster, quint32 sectorBytes, quint64 volumeBytes,
               NtfsEmptyDeletedFile *files, SectorReader read);
    quint32 CountTargets() const { return quint32(m_targets.size()); }
    // Finds the page where the walk begins: the first page whose last LSN
    // falls (a wrapped log), checked and searched onwards, or the start of
    // the record area. False when none can be found.
    bool FindStartPage();
    // Walks the records from the start page, keeping the images that match
    // the targets. The outcome: 1 success, 0 failure.
    int CollectRecords();
    // Rebuilds runs and sizes and hands them to the empty deleted files.
    void BuildResults();
    void FreeAll();
    void FreeTargets();

    // --- What the walk and the rebuilding hold (tests, fuzzing) ---------------------------
    const std::vector<LogFileTarget> &Targets() const { return m_targets; }
    const std::vector<LogItem> &UndoItems() const { return m_undo; }
    const std::vector<LogItem> &RedoItems() const { return m_redo; }
    const std::vector<LogItem> &SizeItems() const { return m_sizes; }
    const std::vector<LogFileResult> &Results() const { return m_results; }
    quint32 PageCount() const { return m_pageCount; }
    quint32 StartPage() const { return m_startPage; }
    bool Wrapped() const { return m_wrapped; }

    // Helpers of the rebuilding, by their own names.
    void GroupMappingUndo();
    void RebuildFromMappingUndo();
    void MatchMappingImages(std::vector<LogItem> &items);
    bool MatchSizeImages(LogRunCandidate &candidate, const QByteArray &image, LogFileResult &result);
    void TakeLongestCandidate();
    static void RemoveDuplicateItems(std::vector<LogItem> &items);
    // Runs of a mapping-pairs image (first cluster as the running sum of the
    // offsets); *consumed: the bytes up to the end of the last pair read.
    static quint64 DecodeMappingPairs(const QByteArray &image, std::vector<LogRunNode> &runs,
                                      int *consumed = nullptr);

private:
    struct Extent
    {
        quint64 fileOffset = 0; // bytes into $LogFile
        quint64 sector = 0;     // volume-relative
        quint64 bytes = 0;
    };

    bool ReadPage(quint32 page, quint8 *buffer) const;
    bool SearchStartFrom(quint32 page, quint32 *start);
    // The rest of the walk from the current page; false when it ended
    // through a failed restart.
    void Walk();
    // The invalid-record rule at page `page`: true when the walk goes on
    // from a new start.
    bool Restart(quint32 page);
    void MatchRecord(const quint8 *record, quint32 length);
    void KeepItem(std::vector<LogItem> &list, const quint8 *record, quint32 length, quint32 at, quint32 bytes,
                  quint16 attributeOffset, quint16 clusterBlockOffset, quint32 targetRecord);
    // Run records of the decoder of `kind` from an image (only its pairs).
    bool DecodeRunRecords(const QByteArray &image, quint8 kind, QByteArray *records, quint32 *count);
    quint64 ClusterBytes() const { return quint64(m_sectorsPerCluster) * m_sectorBytes; }
    void Publish();

    NTFileSys &m_decoder;
    SectorReader m_read;
    std::vector<Extent> m_extents;
    quint32 m_pageCount = 0;
    quint16 m_sectorsPerCluster = 0;
    quint32 m_sectorBytes = 512;
    quint64 m_volumeBytes = 0;
    NtfsEmptyDeletedFile *m_files = nullptr;

    std::vector<LogFileTarget> m_targets;
    std::vector<LogItem> m_undo, m_redo, m_sizes;
    std::vector<std::vector<LogItem>> m_undoGroups;
    std::vector<LogRunCandidate> m_candidates;
    std::vector<LogFileResult> m_results;
    quint64 m_keptBytes = 0;

    // The walk.
    bool m_started = false;
    bool m_wrapped = false;
    bool m_restarted = false;
    int m_outcome = 1;
    quint32 m_startPage = 0;     // as first found
    quint32 m_walkStart = 0;     // where the current walk began
    quint32 m_lapEnd = 0;        // last page of the current lap
    quint32 m_page = 0;
    quint32 m_offset = kPageDataStart;
    quint64 m_budget = 0;        // pages the walk may still read
    quint64 m_lastLsn = 0;
    quint32 m_lastLength = 0;
    QByteArray m_pageBuffer;     // the page, or a joined record
    QByteArray m_joined;
};
