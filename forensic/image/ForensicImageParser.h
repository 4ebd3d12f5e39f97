// The reader of forensic sector images: E01 and S01 segment sets, Ex01
// (EWF2) segment sets, AFF images (one file or a "file_000.aff,
// file_001.aff ..." set) and raw images (split DD "case.001, case.002 ...",
// IMG and BIN). One parser holds the loaded image; OpenImage builds its read
// tables and keeps one read-only handle per member file until the next
// image, and ReadSectors serves 512-byte sectors of it from any thread
// (EWF, Ex01 and AFF reads one at a time through one cache of decoded
// chunks and pages, raw reads side by side). Images are only ever read.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class RawDevice;
}

// The kind of a loaded forensic image.
enum ForensicImageType : int {
    ForensicImageNone = 0,
    ForensicImageEwf = 1,      // E01 or S01
    ForensicImageSplitRaw = 2, // numbered fragments: .001, .002 ...
    ForensicImageAff = 3,
    ForensicImageUnreadable = 4,
    ForensicImageRawImg = 5,
    ForensicImageRawBin = 6,
    ForensicImageEwf2 = 7, // Ex01
    ForensicImageLogical = 8
};

// The geometry an EWF image declares in its "volume" or "disk" section (an
// Ex01 image in its device information and case data).
struct EwfGeometry {
    bool declared = false;
    quint32 sectorsPerChunk = 64;
    quint32 bytesPerSector = 512;
    quint64 sectorCount = 0;
    quint32 chunkCount = 0;
    quint64 ChunkBytes() const { return quint64(sectorsPerChunk) * bytesPerSector; }
};

class ForensicImageParser : public QObject
{
    Q_OBJECT
public:
    explicit ForensicImageParser(QObject *parent = nullptr);
    ~ForensicImageParser() override;

    // Details that the image pages show: text keys to text values, a map
    // per kind of image, rebuilt by each call of its gatherer below.
    QMap<QString, QString> EwfDetails, AffDetails, DdDetails, ImgDetails, BinDetails;
    // A raw image's fragment number to path while its details are gathered.
    QMap<uint, QString> DetailSegmentFiles;
    // What the last gatherer found wrong with its image's members and size
    // (CheckImage): missing, refused, truncated or damaged members, a size
    // claimed past the data.
    QStringList DetailNotices;

    // Progress of a folder gone through in the GUI thread, given only when
    // it holds more than 100 files: the file count as maximum, the value
    // (0, then every 50 files, pending events processed first; -1 when the
    // progress is to be hidden), the message and the title. The check of an
    // EWF or Ex01 image that passes leaves it shown for the gatherer that
    // follows, which hides it.
    std::function<void(int maximum, int value, const QString &message, const QString &title)> FolderProgress;

    // Whether the image chosen as `path` can be used and what it holds,
    // before its details are gathered: 0 an E01, S01 or Ex01 image whose
    // last section does not close a segment or whose segment 1 is not among
    // the files of its name; else 6 when its first sectors hold a partition
    // table, a GPT or an APFS container, 7 otherwise (also when they cannot
    // be read). EWF images by the first chunk of segment 1, AFF sets by
    // their lowest member, raw images by the chosen file's first 1024 bytes.
    quint8 VerifyFragments(int type, const QString &path);
    // Whether the AFF file at `path` is one member of a set of "file_"
    // files (the reader's decision).
    static bool IsSplitAffImage(const QString &path);
    // The files of the AFF set `path` belongs to, by number ("file_003.aff":
    // 3); none when `path` is not one of them.
    static QMap<uint, QString> AffSetMembers(const QString &path);
    // The "imagesize" of the AFF file at `path`, when it has one.
    static bool ReadAffImageSize(const QString &path, quint64 &bytes);

    // The gatherers: each empties its map and fills it from the image, and
    // sets MediaSize to the size the image says (0 when it says none).
    // Split DD, IMG and BIN (`type` 2, 5, 6): fragments, sectors, layout
    // and file system.
    void GetRawImageDetails(int type, const QString &path);
    // The layout rows of a raw image whose fragment 1 is `path` and which
    // holds `sectors` 512-byte sectors.
    void ListRawImageVolumes(QMap<QString, QString> &details, const QString &path, quint64 sectors);
    // E01 and S01: the case text, geometry and stored hashes of segment 1.
    void GetEwfDetails(const QString &path);
    // Ex01: device information, case data and hashes of the last segment,
    // else of segment 1 marked "Partial corrupted".
    void GetEwf2Details(const QString &path);
    // The section readers behind them; the data lie at `offset`, `bytes` long.
    void ParseEwfHeaderText(const QString &path, quint64 offset, quint64 bytes);
    void ParseEwf2InfoText(const QString &path, quint64 offset, quint64 bytes);
    void ReadEwfVolumeGeometry(const QString &path, quint64 offset, quint64 bytes);
    void ReadEwfDigest(const QString &path, quint64 offset, quint64 bytes);
    void ReadEwfHash(const QString &path, quint64 offset, quint64 bytes);
    void ReadEwf2Hash(const QString &path, quint64 offset, quint64 bytes, const QString &algorithm);
    // The case text of an E01 header section or an Ex01 text, inflated:
    // keys line and values line into `into`, dates rewritten. `ex01` picks
    // the date keys ("at", "tt" rather than "m", "u") and the size keys.
    void ParseCaseText(const QByteArray &inflated, bool ex01, QMap<QString, QString> &into);
    // AFF: the case segments at the end of the file or files.
    void GetAffDetails(const QString &path);
    // The case segments of one AFF file walked back from its end into
    // AffDetails (emptied first); whether the walk reached "case_num".
    bool ReadAffCaseSegments(const QString &path);

    int ImageType = ForensicImageNone;
    QString ImagePath;
    // Member number to path while an image is opened.
    QMap<uint, QString> SegmentFiles;
    // Bytes of the opened image (EWF and Ex01: sectors x bytes per sector as
    // the image declares them; AFF: its "imagesize"; raw: the fragments'
    // sizes added up), held to where the chunk or page tables' data end
    // when the declared size is larger.
    qint64 MediaSize = 0;
    qint64 OpenedChunkBytes = 0;

    // Forgets the image: type 0, no tables (FreeReadTables first when
    // tables may be held).
    void Reset();
    void SetImage(int type, const QString &path);
    void OpenImage();
    void FreeReadTables();

    bool IsSectorImageType() const;
    // Whether `path` is the loaded image: the chosen file or one of its members.
    bool NamesLoadedImage(const QString &path) const;
    // Fills `bytes` bytes from byte firstSector x 512. True when every byte
    // came from the image; past the image's end it gives zeros (true, but
    // false for an image held to less than it claims, or whose end is not
    // known); a missing member, table, chunk or page, or a damaged one,
    // gives zeros for those bytes and false. A chunk or page that failed to
    // decode is not decoded again while the image stays open.
    bool ReadSectors(const QString &path, quint64 firstSector, void *buffer, quint32 bytes);

    // The opened member files in order (absent members of a set, and
    // members refused as another image's, as "").
    QStringList Members() const;
    // What the opening found wrong with the image, one sentence each, in
    // the order found: a member missing, one of another image (refused:
    // its data read as missing), one truncated or damaged, and a size
    // claimed past the data ("The image claims N bytes; its data ends at
    // M."), which the image is then held to. Empty for a sound image.
    const QStringList &OpenNotices() const { return m_notices; }
    // The bytes the image declares, when it declares more than its data
    // hold (0 otherwise); MediaSize is then where its data end.
    quint64 ClaimedBytes() const { return m_claimedBytes; }
    // The bytes of one sector as the image records them (512 when it says
    // none): the sector size of its disk and volumes.
    quint32 ImageSectorBytes() const;
    // The notices of the image at `path` opened as `type` by a parser of
    // its own, its tables counted but not kept: what the Load Case details
    // and the case report name before the image is opened for reading.
    static QStringList CheckImage(int type, const QString &path);
    const EwfGeometry &Geometry() const { return m_geometry; }
    // Bytes of one chunk (EWF, Ex01) or page (AFF) of the opened image.
    quint64 UnitBytes() const { return m_unitBytes; }
    bool IsS01() const { return m_s01; }
    // Reads that met a missing or damaged part since the image was opened.
    quint64 FailedReads() const { return m_failedReads.load(); }
    // Chunks and pages decoded since the image was opened (each decode of
    // one, whether it held or not).
    quint64 UnitsDecoded() const { return m_unitsDecoded.load(); }

    static qint64 GetFileSize(const QString &path);
    // Plain files in the folder of `path` whose name before the last "."
    // equals that of `path` (case ignored), sorted by name.
    static QStringList ListSegmentFiles(const QString &path);
    // Segment number of an E01 ('E') or S01 ('S') extension, 0 when it is none.
    static quint32 SegmentNumberFromExtension(const QString &path, char series);
    static bool HasSmartSignature(const QString &path, quint64 sectionOffset, quint64 sectionSize);
    // What the first page of the AFF file at `path` shows: 6 a whole disk
    // (an MBR with a partition type of the known list, a GPT, an APFS
    // container), 7 anything else (a volume, no page, no AFF file).
    static int DetectAffImageLayout(const QString &path);

signals:
    void SetMaxProgress(unsigned long maximum);
    void SetProgress(unsigned long value);

private:
    struct Member;
    struct ChunkTable;
    struct CachedChunk;
    struct AffPage;

    void OpenRaw();
    // SegmentFiles of an EWF or Ex01 set, by the chosen file's last section:
    // it alone when that says the set ends and the file is segment 1, else
    // the files beside it that `segment` takes (their numbers from their
    // headers).
    void FindSegmentFiles(int headerBytes, int descriptorBytes,
                          const std::function<bool(const uchar *header, quint32 &number)> &segment,
                          const std::function<int(const uchar *last)> &lastSection);
    void OpenEwf();
    // Records a segment's tables; how its chain ended (EwfChain in the
    // source): chunks after a segment whose chain did not reach "next" or
    // "done" cannot be placed.
    // With `place` false its tables are only counted (into `nextChunk`
    // too): the chunks of a segment after a gap cannot be placed.
    int WalkEwfSegment(int member, quint64 &nextChunk, bool place);
    // The member numbered `number` of SegmentFiles, its handle open (absent: no path).
    void AddMember(uint number);
    void OpenEwf2();
    // Records an Ex01 segment's tables, walked from its end; whether the
    // walk reached the segment's first section.
    bool WalkEwf2Segment(int member, quint64 &nextChunk);
    void OpenAff();
    bool ReadRaw(const QString &path, quint64 byte, char *out, quint32 bytes);
    // Reads through the cache of decoded chunks (EWF, Ex01) or pages (AFF).
    bool ReadCached(quint64 byte, char *out, quint32 bytes);
    const QByteArray *CachedUnit(quint64 unit);
    bool DecodeUnit(quint64 unit, QByteArray &into);
    // The table holding `chunk`, and its entry's index there; null when none does.
    const ChunkTable *TableOf(quint64 chunk, quint64 &index) const;
    // A stored chunk and the Adler-32 after it; false when the sum differs.
    bool ReadSummedChunk(int member, qint64 offset, quint64 expected, QByteArray &into) const;
    bool DecodeEwfChunk(quint64 chunk, QByteArray &into);
    bool DecodeEwf2Chunk(quint64 chunk, QByteArray &into);
    bool DecodeAffPage(quint64 page, QByteArray &into);
    void MakeCache();
    bool StopRequested() const;
    // The opening's notes on the image (OpenNotices).
    void NoteMissing(uint number, const QString &name);
    // Each run of missing member numbers (first, last) said once; names
    // made from the name of `known`, another member, where the set has none.
    void NoteMissingRuns(const std::vector<std::pair<uint, uint>> &runs, const QString &known);
    // `what`: the part of the member that tells its set ("set identifier").
    void NoteForeign(const QString &member, const QString &first, const QString &what);
    void NoteDamaged(const QString &member, bool truncated, const QString &where);
    // Holds the image to `dataBytes` when it claims more (`count` units of
    // `unitBytes`), and says so.
    void HoldToData(quint64 count, quint64 unitBytes, quint64 dataBytes);
    // The name a member numbered `number` of the set of the member file
    // `known` would have (its name's last digits renumbered).
    static QString MemberName(const QString &known, uint number);

    std::vector<std::unique_ptr<Member>> m_members;
    std::vector<ChunkTable> m_tables;
    QSet<QString> m_names;
    EwfGeometry m_geometry;
    quint64 m_unitBytes = 0;
    int m_ewf2Compression = 1; // of Ex01 chunks: 1 zlib, 2 bzip2
    std::vector<AffPage> m_pages; // in ascending page number
    bool m_s01 = false;
    bool m_refused = false; // a geometry not read
    // The image's size is not known (a damaged Ex01 or AFF image that does
    // not say it): reads past the part found fail.
    bool m_openEnded = false;
    QMutex m_readLock;
    std::vector<CachedChunk> m_cache;
    quint64 m_cacheClock = 0;
    QSet<quint64> m_failedUnits; // chunks and pages that did not decode
    QStringList m_notices;
    quint64 m_claimedBytes = 0;
    bool m_countOnly = false; // CheckImage: tables counted, not kept
    std::atomic<quint64> m_failedReads{0};
    std::atomic<quint64> m_unitsDecoded{0};
};

// The one parser of the program, and its installation behind the sector
// dispatcher: from then on the dispatcher's forensic branch reads the loaded
// image while gApp.ImageFilePath names it.
ForensicImageParser &ProgramImageParser();
void InstallProgramImageParser();

// The kind of the file at `path` by its first bytes ("EVF2", "EVF", "AFF")
// or else its extension (digits only, containing "img" or "bin").
int ForensicImageTypeOfFile(const QString &path);
// The program's parser emptied and the image at `path` opened as `type`
// (ForensicImageTypeOfFile when negative); whether it gave a readable image.
bool OpenProgramImage(const QString &path, int type = -1);
