// The file-signature engine object: one per file-system reader and per
// preview. It knows the source's sector size, keeps what the size finders
// leave for one another while one header is sized (the detail text and the
// per-file format flags), and holds the size finders' shared helpers.
#pragma once

#include "core/PageAlignedBytes.h"
#include "model/FoundEntry.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

// Format flags that the office, office-bundle and OpenDocument size finders
// set and that the type dispatch reads to choose the found file's extension.
// One set per engine object: a preview or the saving thread may dispatch
// while a scan does, so nothing here is program-wide.
struct RawFileFlags
{
    quint8 RawDocFlag = 0;       // a text document
    quint8 RawPptFlag = 0;       // a presentation
    quint8 RawXlsFlag = 0;       // a workbook
    quint8 RawOleOfficeFlag = 0; // a compound-file office document was sized
    quint8 RawOoxmlFlag = 0;     // an office-XML package was sized
    quint8 RawPagesFlag = 0;     // office-bundle kinds
    quint8 RawNumbersFlag = 0;
    quint8 RawKeyFlag = 0;
    quint8 RawOdfFlag = 0;       // an OpenDocument package was sized
    quint8 RawOdtFlag = 0;       // OpenDocument kinds
    quint8 RawOttFlag = 0;
    quint8 RawOdsFlag = 0;
    quint8 RawOdbFlag = 0;
    quint8 RawOtsFlag = 0;
    quint8 RawOdmFlag = 0;
    quint8 RawOdpFlag = 0;
    quint8 RawOtpFlag = 0;
    // Verdicts the ZIP-based finders leave for those of higher ids on the
    // same header.
    quint8 RawPlainZipFlag = 0;      // nothing more specific than a ZIP seen so far
    quint8 RawSessionBundleFlag = 0; // a "CaptureOne" entry
    quint8 RawQuickLookFlag = 0;     // a "QuickLook" entry
    quint8 RawOpsFolderFlag = 0;     // an "OPS/" or "META-INF" entry
    // PostScript and PDF verdicts.
    quint8 RawEpsTitleFlag = 0;      // a PostScript title or date was taken
    quint8 RawAiFlag = 0;            // the illustration finder sizes a PDF
};

// The fields of a found entry that the size finders fill beside its size
// and extent block. A raw file's own date lives in the creation-time words
// (65 and 69); a camera kind recognised in a movie is byte 106, valid while
// bit 6 of byte 108 is set.
constexpr quint8 kDetailRawValid = 0x40;

inline quint64 ContentTime(const FoundEntry &e)
{
    return quint64(e.createdTimeLow) | (quint64(e.createdTimeHigh) << 32);
}
inline void SetContentTime(FoundEntry &e, quint64 fileTime)
{
    e.createdTimeLow = quint32(fileTime);
    e.createdTimeHigh = quint32(fileTime >> 32);
}
inline void SetCameraModel(FoundEntry &e, quint8 code)
{
    e.rawDetail = code;
    e.detailFlags = quint8(e.detailFlags | kDetailRawValid);
}
inline void ClearCameraModel(FoundEntry &e)
{
    e.rawDetail = 0;
    e.detailFlags = quint8(e.detailFlags & ~kDetailRawValid);
}

class RawFileSys : public QObject
{
    Q_OBJECT
public:
    RawFileSys();
    ~RawFileSys() override;

    // Base unit of every read: 512 bytes, or 2048 on optical sources.
    quint32 UnitBytes = 512;
    // The source's sector in base units, at least 1. Sector numbers given to
    // the finders count sectors of UnitBytes x UnitsPerSector bytes.
    quint32 UnitsPerSector = 1;
    // Movie finders' state (orphan atom lists, next video record key).
    quint8 OrphanListPruned = 0;
    quint32 NextVideoKey = 1;
    // 1 when the APFS volume is encrypted; carried, not read by the engine.
    quint8 EncryptedSource = 0;
    // Left by the PDF finder for the illustration finder.
    quint32 PdfHandOverSize = 0;
    // Read buffers the size finders' windows reuse (SourceWindow), each with
    // its size and the length from its start that may not be zero.
    struct SpareBuffer
    {
        PageAlignedBlock bytes;
        size_t size = 0;
        size_t dirty = 0;
    };
    std::vector<SpareBuffer> SpareBuffers;

    // Description of the file just sized (dimensions, titles, ...), finished
    // with "-" and the start sector by the finder; empty when none.
    QString RawFileDetailText;
    RawFileFlags Flags;

    quint32 SectorBytes() const { return UnitBytes * UnitsPerSector; }

    // Sets the sector size in base units (0 taken as 1) and starts the
    // per-volume state afresh.
    void SetClusterSectors(quint32 units, quint8 flag);

    // Sizes a file by its type's maximum (KB): offset 0 and the size's low 32
    // bits in the extent block's first pair. Always true.
    static bool SetSizeFromMaximum(FoundEntry *entry, quint32 maximumKb);

    // Whole sectors from `sector` on through the sector dispatcher; false on
    // a failed read (the buffer then holds zeros). `buffer` holds
    // count x SectorBytes() bytes.
    bool ReadSectors(quint8 drive, qint64 sector, void *buffer, quint32 count) const;
    // When set, ReadSectors reads through it instead (`bytes` from the
    // absolute `sector`): a reader whose sectors are not the drive's, as a
    // BTRFS volume over several devices.
    std::function<bool(qint64 sector, void *buffer, quint32 bytes)> SourceRead;
    // Source sectors already in memory (a parallel scan's runs): ReadSectors
    // copies from it what it holds from the first sector asked on and
    // reads only the rest.
    class HeldSectors
    {
    public:
        virtual ~HeldSectors() = default;
        // Copies the sectors from `sector` on that are held, at most
        // `count`, into `buffer`; how many it copied.
        virtual quint32 Copy(qint64 sector, void *buffer, quint32 count) const = 0;
        // The held sectors from `sector` on where they lie in memory, one
        // after another, at most `most` of them (their count in *count),
        // valid until the finder's call returns; null when `sector` is not
        // held.
        virtual const quint8 *Span(qint64 sector, quint32 most, quint32 *count) const
        {
            Q_UNUSED(sector);
            Q_UNUSED(most);
            *count = 0;
            return nullptr;
        }
    };
    const HeldSectors *Held = nullptr;
    // Bytes every engine's ReadSectors took from the source and from held
    // sectors since the program started (for the benches).
    static quint64 BytesReadFromSource();
    static quint64 BytesCopiedFromHeld();

    // Movie parts that lie apart on removable media: notes an orphan "mdat"
    // or "moov" atom at the start of a scanned sector, and after the scan
    // joins orphans to the movies found without them (VideoPostProcessing.cpp).
    // `sector` holds the whole scanned sector (at least 512 bytes: an "mdat"
    // at byte 500 with a 64-bit size is read up to byte 511).
    void RecordVideoAtom(const quint8 *sector, quint8 drive, qint64 sectorNumber);
    // Whether RecordVideoAtom would note anything for this sector (at least
    // 512 bytes); reads nothing else, so any thread may ask.
    static bool MayHoldVideoAtom(const quint8 *sector);
    void ProcessVideoFilesByMdat(quint8 drive);
    void ProcessVideoFilesByMoov(quint8 drive);

signals:
    // Declared for the readers that connect them; only the last three are
    // sent (by the video post-processing).
    void SectorReadLabel(QString, QString, unsigned long);
    void MaxProgressRange(unsigned long);
    void RawZozozudiProgressReset();
    void RawZozozudiWidgetVisibility(QString);
    void AddDirToTree(void *, QString);
    void CreateDirTreeRootItem();
    void GetPreview(void *, QString);
    void ProgressMaxValue(unsigned long);
    void ProgressValue(unsigned long);
    void ProcessInfo(QString);
};

// A value whose byte order the data states (TIFF and EXIF byte-order marks):
// order 1 is big-endian, any other value little-endian.
quint32 ReadDwordInOrder(const quint8 *bytes, quint8 order);

// The end of a deep scan on removable media: runs at most one of the two
// joining passes, by the kind of the first movie found and the orphans
// noted, clearing the stop request first. The readers call it only when
// their removable-media switch is on.
void RunVideoPostProcessing(RawFileSys &raw, quint8 drive);
quint16 ReadWordInOrder(const quint8 *bytes, quint8 order);
