// The one program-wide record of the photo repair engine. The engine's
// routines hand the state of a repair to each other through it: the file
// being repaired and its paths, the marker-segment lists of the JPEG scans,
// the quantisation and Huffman table values the header writers compose, the
// names of the outputs, the answers of the saving questions and the stop
// request.
//
// Sharing: the repair thread owns every field during a run, except
// AbortRequested, which the GUI thread may set at any time; the saving
// fields belong to the GUI thread while no run is in progress. Nothing is
// locked, so one repair runs at a time.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <atomic>
#include <memory>

// Bytes of a segment head: the marker, the 16-bit length field and the first
// 67 bytes of the payload.
constexpr int kSegmentHeadBytes = 71;
// Embedded pictures a segment record keeps the extent of.
constexpr int kMaxEmbeddedImages = 1024;

// One recorded marker segment of a JPEG file.
struct MarkerSegment
{
    quint16 marker = 0; // the two marker bytes, FF first: 0xFFD8 for SOI
    quint16 length = 0; // the big-endian length field; 0 when it reaches past the file
    qint64 offset = 0;  // file position of the length field (marker position + 2)
    // Start and end markers of the embedded pictures found for this record
    // (a complete picture counts 2), by the kind of record that found them.
    quint16 app1Marks = 0;
    quint16 app2Marks = 0;
    quint16 app13Marks = 0;
    quint16 soiMarks = 0;
    quint16 imageFound = 0; // SOI records: an image start was found, the picture counts
    // Entry i: file position of the i-th complete embedded picture (its FF D8)
    // and its length through its FF D9.
    std::array<qint32, kMaxEmbeddedImages> imageStart{};
    std::array<qint32, kMaxEmbeddedImages> imageLength{};
    std::array<quint8, kSegmentHeadBytes> head{}; // the segment's first bytes as read
    MarkerSegment *next = nullptr;
};

// A stray FF byte of the entropy-coded data.
struct StrayMarker
{
    quint64 distance = 0; // from the start-of-scan marker (RepairState::ScanDataStart)
    StrayMarker *next = nullptr;
};

// One file a writer produced.
struct OutputRecord
{
    QString path;
    QString text; // what the user is shown for it
    qint32 recordNumber = 0;
    qint16 outputCount = 0;
    qint16 slotCount = 0;
    qint16 resultCode = 0;
    qint16 writerFlag = 0;
    PhotoVerdict verdict = PhotoVerdict::Repaired; // what the decoder made of the file
    OutputRecord *next = nullptr;
};

// A question the saving of results asks the user (folder exists, file
// exists). The program's dialogs implement it; Ask() returns once the user
// has answered, the answer being in the RepairState flags.
class RepairQuestion
{
public:
    virtual ~RepairQuestion() = default;
    virtual void Ask() = 0;
};

struct RepairState
{
    RepairState() = delete;

    // Back to the start values: DqtNoMatch 1, every other number 0, every
    // string, list and file empty. For the start of the program and tests.
    static void Reset();

    // CurrentFile is replaced or closed only through these two, so that the
    // buffered reader over it (RepairFileReader.h) knows when to start anew.
    static void SetCurrentFile(std::unique_ptr<QIODevice> file);
    static void CloseCurrentFile();
    // CurrentFile becomes a read-only buffer of these bytes, CurrentFileSize
    // their count (scans of bytes already in memory).
    static void SetCurrentFileBytes(const QByteArray &bytes);
    static quint64 CurrentFileGeneration() { return s_currentFileGeneration; }

    // Input file and work paths
    static inline QString InputPath;
    static inline std::unique_ptr<QIODevice> CurrentFile;
    static inline qint64 CurrentFileSize = 0;
    static inline qint64 ScannedFileSize = 0;
    static inline QString CurrentFileName;
    static inline QString CurrentSuffix;
    static inline QString WorkFolder;
    static inline QString TempFilePath;
    static inline qint32 UseTempFile = 0;
    static inline qint32 TempFileState = 0;
    static inline QString OutputPath;
    static inline qint64 CopyLength = 0;

    // Run control
    static inline std::atomic<int> AbortRequested{0};
    static inline qint32 RepairLoopActive = 0;
    static inline qint32 RunMode = 0;
    static inline qint32 SampleJpegChosen = 0;
    static inline qint32 SampleHeicChosen = 0;

    // Marker-segment lists and scan results
    static inline MarkerSegment *SegmentList = nullptr;
    static inline MarkerSegment *SegmentListTail = nullptr;
    static inline MarkerSegment *SecondSegmentList = nullptr;
    static inline MarkerSegment *SecondSegmentListTail = nullptr;
    static inline StrayMarker *StrayMarkerList = nullptr;
    static inline StrayMarker *StrayMarkerListTail = nullptr;
    static inline qint32 SeveralImages = 0;
    static inline qint64 ScanDataStart = 0;
    static inline qint32 ThumbnailFound = 0;
    static inline qint32 SubImageScanActive = 0;

    // Quantisation tables: the first 25 values of the damaged file's first,
    // second and third table (first byte 0: table absent), and the segment
    // being written.
    static inline std::array<quint8, 25> DqtPrefix0{};
    static inline std::array<quint8, 25> DqtPrefix1{};
    static inline std::array<quint8, 25> DqtPrefix2{};
    static inline qint32 DqtSegmentLength = 0;
    static inline qint32 DqtTableCount = 0;
    static inline qint32 DqtSegmentIndex = 0;
    static inline qint32 DqtNoMatch = 1;
    static inline qint32 DqtPairPatched = 0;
    static inline qint32 DqtTriplePatched = 0;
    // 1 when no value of the picture's quantisation tables survived and the
    // completion had to put in made-up ones: the picture decodes, but its
    // tones are a guess.
    static inline qint32 DqtGuessed = 0;
    static inline std::array<quint8, 69> DqtSegment1{};
    static inline std::array<quint8, 134> DqtSegment2{};
    static inline std::array<quint8, 199> DqtSegment3{};

    // Huffman tables and frame values
    static inline qint32 DhtSegmentCount = 0;
    static inline qint32 DhtTable2Offset = 0;
    static inline qint32 DhtTable3Offset = 0;
    static inline qint32 DhtTable4Offset = 0;
    static inline std::array<quint8, 17> DhtTable2Head{};
    static inline std::array<quint8, 17> DhtTable3Head{};
    static inline std::array<quint8, 17> DhtTable4Head{};
    static inline qint32 DhtReplacementLength = 0;
    static inline std::array<quint8, 420> DhtReplacement{};
    static inline quint8 Component3TableId = 0;
    static inline qint64 ScanDataOutputOffset = 0;

    // Output names and records
    static inline QString RepairedFilePath;
    static inline QString RepairedFileName;
    static inline QString Thumbnail1Name;
    static inline QString Thumbnail1Path;
    static inline QString Thumbnail2Name;
    static inline QString Thumbnail2Path;
    static inline QString ThumbnailFolder;
    static inline QStringList OutputNames;
    // The decoder's verdict on the outputs of the current file that were
    // checked when they were written, by the name listed for them; and the
    // decoder's words for the first picture of the file that did not decode.
    static inline QHash<QString, PhotoCheck> OutputChecks;
    static inline QString LastCheckFailure;
    static inline OutputRecord *OutputRecords = nullptr;
    static inline OutputRecord *OutputRecordsTail = nullptr;
    static inline qint16 OutputRecordCount = 0;
    static inline qint32 InvalidFileCount = 0;

    // Saving to the destination
    static inline QString ChosenFolder;
    static inline QString OutputFolderName;
    static inline QString DestinationFolder;
    static inline QString SaveName;
    static inline QString RenameToName;
    static inline qint32 OverwriteOnce = 0;
    static inline qint32 RenameOnce = 0;
    static inline qint32 SkipOnce = 0;
    static inline qint32 OverwriteAll = 0;
    static inline qint32 RenameAll = 0;
    static inline qint32 SkipAll = 0;
    static inline qint32 FolderOverwrite = 0;
    static inline qint32 FolderRenamed = 0;
    static inline qint32 FolderCancelled = 0;
    static inline quint32 CopyCounter = 0;
    static inline std::unique_ptr<RepairQuestion> FolderExistDialog;
    static inline std::unique_ptr<RepairQuestion> FileExistDialog;

    // HEIC and DNG. The damaged HEIC file (HeicInput) and its rebuild
    // (HeicOutput) stay open from the structure check and the rebuild to the
    // copy of the coded data, which closes both.
    static inline std::unique_ptr<QIODevice> HeicInput;
    static inline std::unique_ptr<QIODevice> HeicOutput;
    // The box order the last walk recognised, which is also the copy mode:
    // meta before mdat (the coded data are copied whole from the first
    // slice on) or mdat before meta (slice by slice).
    static inline quint8 HeicCopyWhole = 0;
    static inline quint8 HeicCopyUnits = 0;
    // The slice census: slices counted (the copy takes one fewer) and the
    // tile class the count names, as layout flags 1 to 16 (index 0 is flag
    // 1), or unknown (the structure check's own mark).
    static inline quint32 HevcSliceCount = 0;
    static inline quint32 &HeicUnitCount = HevcSliceCount;
    static inline std::array<qint32, 16> HeicLayoutFlags{};
    static inline quint8 HeicTileUnknown = 0;
    // Distance from the start of the meta box to the type of its item list
    // (meta before mdat), in the damaged file and in the sample; the
    // rebuild sets it back to 0 once it has written the header.
    static inline quint32 HeicIinfDistance = 0;
    static inline quint32 SampleIinfDistance = 0;
    // 1 when the last structure check recognised its file.
    static inline qint32 HeicCheckResult = 0;
    static inline quint8 DngIfdAt18Header = 0;
    static inline quint8 DngBigEndianHeader = 0;
    static inline quint8 DngLittleEndianHeader = 0;

private:
    static inline quint64 s_currentFileGeneration = 0;
};

// Links node behind the tail of a list kept as head and tail pointers.
template <typename Node>
void LinkAtTail(Node *&head, Node *&tail, Node *node)
{
    node->next = nullptr;
    if (head)
        tail->next = node;
    else
        head = node;
    tail = node;
}

// Ends the per-file state of a JPEG: frees the segment list and the
// stray-marker list, closes CurrentFile, and returns the table values to
// their start (DqtNoMatch 1; the DQT and DHT counts, lengths, indexes and
// offsets 0; DqtPrefix0 and DqtPrefix1 marked absent). DqtPrefix2 is kept.
void FreeMarkerLists();
// The table values of FreeMarkerLists alone: DqtNoMatch 1; the DQT and DHT
// counts, lengths, indexes and offsets 0; DqtPrefix0 and DqtPrefix1 absent.
void ResetTableValues();
// Frees only the stray-marker list.
void FreeStrayMarkerList();
// Frees only the segment list and the stray-marker list.
void FreeSegmentAndStrayLists();
// Frees the second segment list (nothing else).
void FreeSecondSegmentList();
// Frees the output records of a run (RepairState::OutputRecords).
void FreeOutputRecords();
