// The repair engine object: one per repaired file. It routes the file by its
// suffix (JPEG repair, HEIC rebuild, RAW and TIFF previews), holds the flags
// the marker scans set for the segment-list builder, and leaves RepairState
// clean for the next file when it is done.
#pragma once

#include "photo_repair/engine/RepairState.h"

#include <QIODevice>
#include <QObject>
#include <QString>

#include <array>
#include <memory>

class RepairFileReader;

// Files of this size or larger are refused: the engine's positions are
// 32-bit signed.
constexpr qint64 kLargestRepairFile = 0x7FFFFFFF;

class jpg_repair : public QObject
{
    Q_OBJECT

public:
    jpg_repair();
    ~jpg_repair() override;

    // Repairs the file named by RepairState::InputPath (path, the same file,
    // is only logged): opens and measures it, routes it by its suffix, and
    // frees what it left in RepairState on every path. Outputs are files in
    // RepairState::WorkFolder and their names in RepairState::OutputNames.
    void RepairFile(QString path);

    // The size of the open file; the position is left at the start.
    static qint64 GetFileSize(QIODevice &file);

    // Marker scans (MarkerScan.cpp) of file, which must be
    // RepairState::CurrentFile, from start (0 from every caller) to
    // RepairState::CurrentFileSize. The full scan decides whether the file
    // holds several pictures (RepairState::SeveralImages) and then records
    // either their starts of image or the header segments up to the start
    // of scan, the stray FF bytes of the coded data and the end of image,
    // into RepairState::SegmentList and StrayMarkerList. The rescans walk a
    // written file's segments into SegmentList or SecondSegmentList. A stop
    // request ends any walk with what was recorded.
    void ScanMarkers(const QString &path, QIODevice *file, qint64 start);
    void RescanMarkers(const QString &path, QIODevice *file, qint64 start);
    void RescanMarkersToSecondList(const QString &path, QIODevice *file, qint64 start);

    // Segment-list builder (SegmentList.cpp). Records the segment whose
    // first 71 bytes are head and whose marker stands at offset of
    // RepairState::CurrentFile, at the tail of list (RepairState::SegmentList).
    // For APP1, APP2 and APP13 segments, and for SOI records of files with a
    // second image or several images, it also finds the embedded pictures;
    // it captures the quantisation-table prefixes, the third component's
    // table and the DHT count. A non-empty list grows only while
    // RepairState::RepairLoopActive is 1 and tail is really its last record.
    void AppendSegment(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head, qint64 offset);
    // The same for RepairState::SecondSegmentList: the segment starts at
    // position; it grows whatever RepairLoopActive says, and its first-image
    // scan does not jump over application segments.
    void AppendSecondSegment(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head, qint64 position);
    // Appends a stray marker's distance (RepairState::StrayMarkerList).
    void AppendStrayMarker(StrayMarker *&list, StrayMarker *&tail, quint64 value);

    // HEIC road (photo_repair/heic/). The census counts a file's HEVC coded
    // slices (RepairState::HevcSliceCount) and keeps the sizes of the first
    // 435 with their length prefixes (SliceNalSizes); the tile class is the
    // layout flags the count sets (RepairState::HeicLayoutFlags).
    //
    // The census and tile class of a HEIC file, for the repair with a
    // sample; the file is closed again. Returns the count; 0 when the file
    // cannot be opened.
    quint32 CheckHeicSample(QString path);
    // Census, tile class and box walk of the damaged file at path: 1 when
    // the class is known and the boxes follow one of the two layouts; then
    // RepairState::HeicInput stays open on the file, the copy mode names the
    // order and HeicIinfDistance is set for RebuildHeic. 0 otherwise, with
    // HeicFailure saying why.
    int CheckHeicStructure(const QString &path);
    // The same over an open device named name (it becomes HeicInput on 1).
    int CheckHeicStructureOn(std::unique_ptr<QIODevice> input, const QString &name);
    // Opens path as RepairState::HeicInput and runs the census on it.
    void CountHevcSlices(const QString &path);
    // The box walk of a sample through its own stream: sets the copy mode
    // to the sample's order and, meta first, SampleIinfDistance. Always 0.
    int CheckSampleStructure(const QString &path);
    // The census over reader, size bytes.
    void CountSlices(RepairFileReader &reader, quint64 size);
    // Rebuilds the damaged file after a passing check: the new boxes in the
    // work folder's "HEIC_Repaired" as its base name + ".heic" (numbered
    // when the run wrote that name already), left open as
    // RepairState::HeicOutput for FindHevcDataStart. Returns the name; ""
    // when no header can be written (HeicFailure says why): the output is
    // removed, HeicInput closed and the copy mode cleared.
    QString RebuildHeic(const QString &path);
    // The same with the boxes and box order of a healthy sample and the
    // damaged file's slices and tile class (CheckHeicSample); the output
    // keeps the damaged file's name.
    QString RebuildHeicWithSample(const QString &damagedPath, const QString &samplePath);
    // The rebuilt header from source into out by the copy mode, the tile
    // class and the census; false, with HeicFailure, when none can be
    // written. iinfDistance (meta first) is set back to 0 once used.
    bool WriteRebuiltHeic(QIODevice &source, quint32 &iinfDistance, QIODevice &out);
    // Why the last HEIC check or rebuild gave up ("" when it did not).
    QString HeicFailure;

    // The damaged photo with a header made whole from a healthy sample JPEG
    // of the same camera: its own frame and scan headers, quantisation and
    // Huffman tables, restart interval and application segments wherever
    // they are sound and fit its scan, the sample's for what is missing or
    // broken; then its coded data from its first scan to the last byte, and
    // an end of image when it lacks one. Written as WorkFolder + "/" + the
    // damaged file's name; listed by that name, with its check in
    // RepairState::OutputChecks, when it decodes. True when it decodes;
    // otherwise SampleFailure says why in a sentence.
    bool RepairWithSampleHeader(const QString &samplePath, const QString &damagedPath);
    QString SampleFailure;
    // The second try for a JPEG the writers called invalid: FF D8 and the
    // file from the first table segment behind its leading application
    // segments (none of them: from its last DQT), as WorkFolder + "/" + name;
    // listed with the leading "/" when it decodes. True when it decodes.
    bool StripLeadingSegments(const QString &path);
    // Copies the damaged HEIC file's coded data (RepairState::HeicInput)
    // behind the rebuilt boxes (HeicOutput) by the copy mode the structure
    // check set, closes both files and lists name, whatever was copied.
    void FindHevcDataStart(const QString &name);

    // Camera RAW and TIFF previews (photo_repair/raw_previews/): each saves
    // the JPEG pictures embedded in the file at path into
    // RepairState::WorkFolder and lists their names in RepairState::OutputNames.
    void ExtractArwPreview(const QString &path);
    void ExtractSr2Preview(const QString &path);
    void ExtractSrfPreview(const QString &path);
    void ExtractPefPreview(const QString &path);
    void ExtractErfPreview(const QString &path);
    void ExtractTiffPreview(const QString &path);
    void ExtractSrwPreview(const QString &path);
    void ExtractRawPreview(const QString &path);
    void ExtractNefPreview(const QString &path);
    void ExtractNrwPreview(const QString &path);
    void ExtractCr2Preview(const QString &path);
    void ExtractOrfPreview(const QString &path);
    void ExtractRw2Preview(const QString &path);
    void ExtractDngPreview(const QString &path);
    void ExtractCr3Preview(const QString &path);
    void ExtractCrwPreview(const QString &path);
    void ExtractMrwPreview(const QString &path);
    void ExtractRafPreview(const QString &path);
    void ExtractBayPreview(const QString &path);

    qint64 FileSize = 0;
    // Set by the marker scans before the segment-list builder reads them.
    qint32 DhtLengthFits = 0;
    qint32 DqtFound = 0;
    qint32 SecondImageFound = 0;
    // Byte order of multi-byte values the HEIC and TIFF readers assemble: 1 big-endian.
    qint32 BigEndian = 1;

    // The last file the census read: its name, size and the census position.
    static constexpr int kKeptSliceSizes = 435;
    QString SampleFileName;
    quint32 SampleFileSize = 0;
    quint64 HeicScanPos = 0;
    std::array<qint32, kKeptSliceSizes> SliceNalSizes{};

signals:
    void JpgSlotCall(QString ss);

public slots:
    void jpgSlot(QString ss);

private:
    void RepairJpeg(const QString &path);
    void AppendRecord(MarkerSegment *&list, MarkerSegment *&tail, const quint8 *head, qint64 offset, bool second);
    QString RebuildInto(const QString &wantedName, QIODevice &source, quint32 &iinfDistance);
    QString GiveUpHeic(const QString &why);
};
