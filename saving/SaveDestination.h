// Where a recovery may write: the storage a scan reads (one name for the
// saving run, the scan-information save and the exports), the two checks a
// destination must pass before a run starts (not on that storage, room for
// the marked data), and the rule that tells the run the whole result is
// marked.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

struct Drive;

// The device node (whole disk, partition, optical disc) or the image file a
// scan of `drive` reads; empty when none is known. An optical source names
// the chosen disc's node.
QString SourceStoragePath(const Drive *drive, bool opticalSource);

// The two system questions of the destination checks; tests put fakes in.
struct DestinationProbe
{
    std::function<bool(const QString &destination, const QString &source)> overlapsSource;
    std::function<quint64(const QString &destination)> freeBytes;
};
// platform::DestinationOverlapsSource and platform::FreeBytesAt.
DestinationProbe SystemDestinationProbe();

enum class DestinationVerdict { Accept, OnSource, InsufficientSpace };
struct DestinationCheck
{
    DestinationVerdict verdict = DestinationVerdict::Accept;
    quint64 freeBytes = 0; // asked only when the source rule passed
};
// The source rule first (an empty `sourcePath` passes it), then free space
// below `required` refuses; equal room passes.
DestinationCheck CheckDestinationRules(const QString &destination, const QString &sourcePath, qint64 required,
                                       const DestinationProbe &probe);

// Whether the run may take every found entry without reading the view
// marks: the marked bytes equal the found bytes on a FAT, exFAT, NTFS or
// RAW volume or a whole disk or image; 0 for an optical source, an HFS
// volume and every other source.
quint8 SaveAllFoundRule(const Drive *drive, bool opticalSource, qint64 markedBytes, quint64 foundTotalBytes);

// Texts the recover command leaves for the run's forensic report.
struct SavingRunTexts
{
    // Label and value of each evidence field; emptied when a new source is chosen.
    QList<QPair<QString, QString>> EvidenceDetails;
    // Label and value of each fact about the evidence source (a forensic
    // image's acquisition details, or what the first report of the scan
    // read from the selected drive); emptied with EvidenceDetails.
    QList<QPair<QString, QString>> EvidenceSourceDetails;
    QString MarkedSummaryText;
    QString ScanSummaryText;

    // A scan of a new source: its details are asked or gathered again.
    void ClearEvidence()
    {
        EvidenceDetails.clear();
        EvidenceSourceDetails.clear();
    }
};
extern SavingRunTexts gSavingRunTexts;
