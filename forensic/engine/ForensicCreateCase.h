// The forensic case writer: copies the evidence range of
// GlobalApp::SelectedDrive sector by sector into a raw image (one ".001"
// file or fragments ".001", ".002" ...) or an E01 image (one ".E01" file or
// a chain ".E01", ".E02" ..., E01Writer.cpp), hashes what it writes (MD5,
// SHA1 and the chosen image hash), reads every block (E01: every chunk)
// back from the disk, past the system's cache (ImageReadBack), and hashes
// it again when asked, and writes the case text report CaseName.txt.
//
// The evidence is only read, through the sector dispatcher; it is never
// opened for writing. Every write to the image is checked: the first
// failure sets Outcome(), which the progress page and the reports show, so
// a case that failed never reads as done.
//
// One object for the whole run (CaseCreator()); a case runs on
// ThreadForensicCreateCase, which forwards the signals. The state of the
// last case (hash results, fragment paths, report lines, outcome) stays
// until the next case starts or the tear-down clears it.
#pragma once

#include "forensic/engine/ForensicImagingOptions.h"
#include "forensic/engine/ImageReadBack.h"
#include "disk/SectorAccess.h"
#include "platform/RawDevice.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcForensicCase)

struct Drive;
class CaseHasher;

// How a case ended; the first failure is kept.
enum class CaseOutcome : quint8 {
    Completed,         // every sector of the range written (and read back)
    Stopped,           // the user stopped it; the image holds what was written
    EvidenceNotOpened, // the evidence could not be opened for reading: no image
    ImageNotCreated,   // the (first) image file could not be created
    WriteFailed,       // a write, a later fragment, the read-back or the final flush failed
    CompressionFailed, // an E01 chunk could not be compressed
    EvidenceChanged,   // the evidence is no longer the device chosen: no image
};

// One image hash: the digest of the data written and, with verification,
// of the data read back from the image.
struct ImageHashResult
{
    quint8 code = 0;          // HashAlgorithmCode
    QByteArray acquisition;   // upper-case hexadecimal
    QByteArray verification;  // empty without verification
};

class E01Writer;

// What a test may change of the E01 writer's rules: the offset above which
// the entries of a sectors section turn relative, and a call after every
// chunk stored (with the count of chunks stored so far, on the case thread).
struct E01TestParameters
{
    qint64 relativeOffsetLimit = 0x7FFFFFFF;
    std::function<void(quint64)> chunkStored;
};

class ForensicCreateCase : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 kProgressMaximum = 32768;
    static constexpr qint64 kBufferBytes = 4 * 1024 * 1024;

    explicit ForensicCreateCase(QObject *parent = nullptr);
    ~ForensicCreateCase() override;

    // The options the case is made from (CurrentImagingOptions() unless set).
    void SetOptions(const ForensicImagingOptions *options) { m_options = options; }
    const ForensicImagingOptions &Options() const;

    // Empties the state of the last case.
    void ClearState();
    // Prepares the hashes and the evidence geometry, creates the case text
    // file and writes its opening section.
    void BeginCase();
    // The image writer of OutputFormat and SplitMode; then the report's
    // closing section.
    void CreateImage();
    // ".001" ... ".009", ".010" ... ".099", ".100" ... ".1000"; empty for 0.
    static QString FragmentExtension(quint32 n);
    // "Salvorix for Linux v12.3.0.2", the edition's title in the forensic
    // editions; empty for an unknown product.
    static QString ProductVersionText();
    // The report's name of a HashAlgorithmCode: "MD5", "SHA3_384" ...
    static QString HashReportName(int code);
    // "01:02:03 time elapsed" (hours take as many digits as they need).
    static QString ElapsedText(qint64 seconds);
    // The fixed text of an outcome, as the report's "Acquisition Status".
    static QString OutcomeText(CaseOutcome outcome);

    // The pieces of an E01 (EWF version 1) image.
    // ".E01" ... ".E99", ".EAA" ... ".ZZZ", then ".E14972" ...; empty for 0.
    static QString SegmentExtension(quint32 n);
    // One zlib stream of the bytes at `level`, then their Adler-32 (little
    // endian). Throws std::runtime_error("Compression failed") when zlib fails.
    static QByteArray DeflateBlock(const char *data, qint64 bytes, int level);
    // The system's name and version for the image header: "Debian GNU/Linux
    // 12 (bookworm) 12".
    static QString OsVersionText();
    // The header section's text: "1", "main", the keys of the non-empty
    // values, the values; UTF-8.
    static QByteArray E01HeaderText(const ForensicImagingOptions &o, const QDateTime &when);
    // The 1052 bytes of the volume, disk and data sections.
    static QByteArray E01VolumeData(qint64 sectorCount, quint32 sectorBytes, quint32 chunkSize, bool disk, quint8 level);
    // A 76-byte section descriptor.
    static QByteArray E01SectionDescriptor(const char *type, quint64 next, quint64 size);
    // The 13-byte file header of segment n.
    static QByteArray E01FileHeader(quint32 segment);
    void SetE01TestParameters(const E01TestParameters &parameters) { m_e01Test = parameters; }

    // One line part of the text report (label, ": " value); unless
    // fileOnly, signalled and kept as a report line.
    void WriteReportLine(const QString &label, const QString &value, bool fileOnly);
    void WriteReportClosing();
    // The PDF case report "CaseName Report.pdf" beside the image, after the
    // text report is closed, through the installed writer (the painting is
    // QtGui's: forensic/casepdf installs it). A report that cannot be
    // written is logged and PdfReportSaved() stays false.
    void WritePdfReport();
    using PdfReportWriter = std::function<bool(const ForensicCreateCase &caseWriter, const QString &path, QString *problem)>;
    static void InstallPdfReportWriter(const PdfReportWriter &writer);
    QString PdfReportPath() const;
    bool PdfReportSaved() const { return m_pdfReportSaved; }

    // The last case.
    CaseOutcome Outcome() const { return m_outcome; }
    // For EvidenceChanged: the sentence naming the device chosen and what is
    // there now (empty otherwise).
    QString OutcomeDetail() const { return m_evidenceChangedText; }
    quint32 SectorUnits() const { return m_sectorUnits; }
    // Source sectors in the image.
    qint64 SectorsWritten() const { return m_sectorsWritten; }
    const QList<quint8> &HashCodes() const { return m_hashCodes; }
    const std::vector<ImageHashResult> &HashResults() const { return m_hashResults; }
    const QStringList &FragmentPaths() const { return m_fragmentPaths; }
    const QList<QPair<QString, QString>> &ReportLines() const { return m_reportLines; }
    // How the last case's verification read the image back (None without one).
    ImageReadBack::Method ReadBackMethod() const { return m_readBackMethod; }
    // The text report was created and every write to it succeeded.
    bool ReportSaved() const { return m_reportSaved; }
    QString ReportPath() const;
    // The first image file of the case.
    QString ImagePath() const;

signals:
    void CreateCaseProgressReset();
    void MaximumCreateCaseProgress(unsigned long maximum);
    void CreateCaseProgressValue(unsigned long value);
    void CreateCaseDisplayLable(const QString &name, long long firstSector, long long lastSector);
    void BadSectorValue();
    void CreateBadImageProgressValue();
    void CreateCaseSectorRead(const QString &text);
    void TextWriteInBrowser(const QString &info, const QString &infoValue);

private:
    void PrepareHashes();
    void WriteReportOpening();
    void WriteEvidenceRows(const Drive *evidence);
    void WriteShownLine(const QString &label, const QString &value = QString());
    void WriteFileText(const QString &text);
    // Both raw writers: one file, or fragments when SplitMode asks.
    void WriteDdImage();
    // The E01 writers: one segment file, or a chain of them.
    void WriteSingleE01Image();
    void WriteFragmentedE01Image();
    void WriteE01Image(bool fragmented);
    // The end of every writer: the report's closing section, then the PDF.
    void FinishReports();
    bool SkipBadSectorsSetting() const;
    bool EvidenceCanBeOpened() const;
    SectorHandle EvidenceHandle() const;
    // Appends the block to the image (fragments: across them), hashing it
    // and, with verification, reading it back; false on the first failure.
    bool WriteBlock(const char *data, qint64 bytes);
    bool WritePiece(const char *data, qint64 bytes);
    bool OpenImageFile(quint32 number);
    bool CloseImageFile();
    void CollectHashResults();
    void SetOutcome(CaseOutcome outcome);
    void SendSectorRead(qint64 sector);

    friend class E01Writer;

    QMutex m_mutex; // not used by the case itself
    const ForensicImagingOptions *m_options = nullptr;
    quint32 m_chunkSize = 32768;        // the E01 writer's chunk size
    quint32 m_tableEntryLimit = 16375;  // entries per E01 table
    quint32 m_sectorUnits = 1;
    quint8 m_driveNumber = 0;
    // The evidence's device, opened once when the case begins (a plain
    // drive): the image holds that device's sectors even when the drive
    // list is rebuilt while it is written.
    platform::RawDevice m_evidenceDevice;
    // The evidence's disk is no longer the device chosen (OpenJobSource):
    // no image is made, and the sentence says why.
    bool m_evidenceChanged = false;
    QString m_evidenceChangedText;
    QFile m_reportFile;
    bool m_reportSaved = false;
    bool m_pdfReportSaved = false;
    std::unique_ptr<CaseHasher> m_acquisition;
    std::unique_ptr<CaseHasher> m_verification;
    QList<quint8> m_hashCodes;
    std::vector<ImageHashResult> m_hashResults;
    QElapsedTimer m_caseTimer;
    QStringList m_fragmentPaths;
    QList<QPair<QString, QString>> m_reportLines;
    CaseOutcome m_outcome = CaseOutcome::Completed;
    ImageReadBack::Method m_readBackMethod = ImageReadBack::Method::None;
    quint32 m_badSectors = 0;

    // The image being written.
    QFile m_image;
    quint32 m_fragmentNumber = 0;
    qint64 m_fragmentBytes = 0;
    qint64 m_sectorsWritten = 0;
    QByteArray m_readBack;
    ImageReadBack m_readBackFile;
    E01TestParameters m_e01Test;
};

// The program's one case writer, made on first use.
ForensicCreateCase *CaseCreator();
// The tear-down's step: clears the writer's state (nothing when none was made).
void ClearCaseCreator();
