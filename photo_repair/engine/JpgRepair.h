// The repair engine object: one per repaired file. It routes the file by its
// suffix (JPEG repair, HEIC rebuild, RAW and TIFF previews), holds the flags
// the marker scans set for the segment-list builder, and leaves RepairState
// clean for the next file when it is done.
#pragma once

#include <QIODevice>
#include <QObject>
#include <QString>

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

    // HEIC road (HeicRoad.cpp). The structure check opens path as
    // RepairState::HeicInput and returns non-zero when the file can be
    // rebuilt; the rebuilds write the new file into the work folder's
    // "HEIC_Repaired" and return its name.
    int CheckHeicStructure(const QString &path);
    QString RebuildHeic(const QString &path);
    QString RebuildHeicWithSample(const QString &damagedPath, const QString &samplePath);

    qint64 FileSize = 0;
    // Set by the marker scans before the segment-list builder reads them.
    qint32 DhtLengthFits = 0;
    qint32 DqtFound = 0;
    qint32 SecondImageFound = 0;
    // Byte order of multi-byte values the HEIC and TIFF readers assemble: 1 big-endian.
    qint32 BigEndian = 1;

signals:
    void JpgSlotCall(QString ss);

public slots:
    void jpgSlot(QString ss);

private:
    void RepairJpeg(const QString &path);
};
