// The object through which the repaired-JPEG save driver hands its counts to
// the writers, with the small services the writers share: listing a produced
// file, copying a work file, positioned reads and emptying a subfolder of the
// private temporary folder.
#pragma once

#include "photo_repair/engine/PhotoVerdict.h"

#include <QIODevice>
#include <QObject>
#include <QString>

struct MarkerSegment;

class SaveFile : public QObject
{
    Q_OBJECT

public:
    SaveFile();

    // Lists a file a writer has just produced: when a file exists at path,
    // text goes to RepairState::OutputNames and a record with all seven
    // values to RepairState::OutputRecords; otherwise (a failed write)
    // nothing happens. check, when the file was decoded, goes with it
    // (RepairState::OutputChecks, the record's verdict).
    void AppendOutputRecord(const QString &path, const QString &text, qint32 recordNumber, qint32 outputCount,
                            qint32 slotCount, qint32 resultCode, qint32 writerFlag,
                            const PhotoCheck *check = nullptr);

    // The save driver of a scanned JPEG (RepairState::SegmentList filled by
    // the full scan): counts the pictures embedded in its segments, names
    // the repaired file and up to two thumbnails, and runs the writer for
    // files with thumbnails or, for a series of pictures without any in
    // application segments, the writer for files holding several images.
    void SaveRepairedJpeg();

    // The repaired file and its thumbnails, each written into the brand
    // folder, kept only when it loads as a picture and then copied to its
    // name in the work folder and listed. 0 when a stop was requested.
    int WriteRepairedFiles();
    // Each recorded picture of a file holding several images, saved as
    // "_[T1]", "_[T2]"... in the thumbnail folder; the file itself counts
    // invalid. Always 1.
    int WriteRepairedSubImages();

    // 1 when the first picture of the list has what a decoder needs: DQT,
    // SOF0, SOF1 or SOF2, DHT and then SOS; 0 otherwise.
    int CheckHeaderMarkers();
    int CheckSubImageHeaderMarkers();

    // Copies the picture of the first start-of-image record with an image
    // found, after the first `index` records, from the input file into out,
    // and records the picture's start in RepairState::SecondSegmentList.
    void ExtractSubImage(QIODevice &out, int index);

    // Copies the embedded picture `index` of the first segment record that
    // holds one (APP1, APP2, APP13 or a picture's SOI) from the input file
    // into out.
    void ExtractEmbeddedImage(QIODevice &out, int index);

    // The repaired stream of the pictures of RepairState::SegmentList (with
    // skipFirstImage 1: of those after the first picture) or of
    // RepairState::SecondSegmentList, written into out from its start. The
    // source is RepairState::TempFilePath when UseTempFile is 1, else the
    // input file.
    void WriteRepairedJpeg(QIODevice &out, int skipFirstImage);
    void WriteRepairedSubImage(QIODevice &out);

    // Saving the results to the chosen folder (SaveResults.cpp; all state in
    // RepairState). The output folder at path is made when missing (one
    // level), else the folder question is asked: Rename or Overwrite make
    // DestinationFolder ChosenFolder + "//" + OutputFolderName + "//" and
    // that folder; Cancel leaves everything as it is. Always true.
    static bool PrepareDestinationFolder(const QString &path);
    // For a target that exists: the path to copy to after the file-exists
    // question (the same path, one with a new name, "" to skip). A target
    // that does not exist comes back unchanged without a question.
    static QString ResolveTargetPath(const QString &path);

    // Copies the first RepairState::CopyLength bytes of the file at
    // RepairState::OutputPath into out from its position 0: first the
    // remainder of the length modulo 1024, then pieces of 1024 bytes.
    void CopyWorkFile(QIODevice &out);

    // Embedded-picture marker sums of the recorded segments and the pictures
    // they make (each sum / 2), set by the save driver for the writers.
    qint32 App1MarkerSum = 0;
    qint32 App2MarkerSum = 0;
    qint32 App13MarkerSum = 0;
    qint32 SoiMarkerSum = 0;
    qint32 App1Images = 0;
    qint32 App2Images = 0;
    qint32 App13Images = 0;
    qint32 SoiImages = 0;
    qint32 EmbeddedImageCount = 0;
    qint32 OutputCount = 0;
    qint32 ThumbnailSlots = 0;
    qint32 WriterFlag = 0;
    qint32 ResultCode = 0;

signals:
    void showMsg(QString str);

private:
    // Lists a writer's output with the running record number and output
    // count (both incremented first) and the writer's slots, code and flag;
    // a picture the decoder read with warnings carries the code of one that
    // did not load, for a reader of the codes alone.
    void RecordOutput(const QString &path, const QString &text, const PhotoCheck *check = nullptr);
};

// Seeks file to offset, zero-fills length bytes of buffer and reads into it;
// what lies past the end stays 0. Always 1. Also positions the file: a read
// of 1 byte at offset - 1 leaves it at offset.
int ReadAt(QIODevice &file, qint64 offset, void *buffer, quint32 length);

// Empties the subfolder `name` of the private temporary folder: every file
// below it is unlinked (never opened, links never followed), the folders
// stay. An empty name, or one holding "/" or "..", does nothing.
void RemoveTempSubfolder(const QString &name);

// The work folder of a run (private temporary folder + "/RepairedFiles") and
// the folder of the pictures being tested beside it ("Vorlith"); empty when
// the private folder cannot be made.
QString DefaultWorkFolder();
QString BrandTempFolder();

// Where an output name lies below the work folder: "Thumbnail Repaired/" for
// thumbnails ("_[T1]", "_[T2]"...), "HEIC_Repaired/" for HEIC and HEIF
// inputs, else "" (the work folder itself).
QString ResultSubfolder(const QString &name, const QString &suffix);
// The full path of an output name of the current run.
QString ResultFilePath(const QString &name, const QString &suffix);

// The name of thumbnail `number` of the current file name ("/IMG.JPG" gives
// "/IMG_[T1].jpg"; "PEG"/"peg" at the end keeps ".jpeg").
QString RepairedThumbnailName(const QString &currentFileName, int number);

// The header check over any segment list (see SaveFile::CheckHeaderMarkers).
int CheckImageHeaderMarkers(const MarkerSegment *list);
