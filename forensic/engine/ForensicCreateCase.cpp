/*
 * Prepares a case, picks its image writer, writes the raw dd image and closes the case with its
 * hashes and reports. BeginCase must come first: it builds the hashers, reads the sector size and
 * opens the evidence and the text report. CreateImage then hands over to one writer, which ends
 * the case itself through FinishReports. Evidence flows from ReadSectorChunk through WriteBlock to
 * WritePiece, which writes, hashes and optionally reads back each piece. The outcome, hashers and
 * read-back file are members shared with the E01 writer.
 */
#include "forensic/engine/ForensicCreateCase.h"

#include "core/GlobalApp.h"
#include "core/HashAlgorithmTable.h"
#include "core/StartupChoices.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "forensic/engine/CaseHasher.h"
#include "platform/Platform.h"
#include "platform/SuiteBuild.h"

#include <cstring>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcForensicCase, "salvorix.forensic.case")

namespace {

// A function-local static is built on first use, so callers do not depend on the order in which
// globals are initialised.
ForensicImagingOptions &OptionsRecord()
{
    static ForensicImagingOptions record;
    return record;
}

bool &OptionsRecordCurrent()
{
    static bool current = false;
    return current;
}

ForensicCreateCase *&WriterSlot()
{
    static ForensicCreateCase *writer = nullptr;
    return writer;
}

// The second test relies on the numeric order of the kinds: whatever lies between the Linux volume
// and the NAS Btrfs volume counts as a volume. A new kind placed inside that range becomes
// imageable evidence.
bool IsVolumeEvidenceKind(quint8 kind)
{
    return kind == DriveKindVolume || (kind >= DriveKindLinuxVolume && kind <= DriveKindNasBtrfsVolume);
}

bool IsDiskEvidenceKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk;
}

} // namespace

ForensicImagingOptions &CurrentImagingOptions()
{
    return OptionsRecord();
}

void CreateForensicImagingOptions()
{
    OptionsRecord() = ForensicImagingOptions{};
    OptionsRecordCurrent() = true;
}

// The record is reset in place, not destroyed. References handed out earlier stay valid but read
// default values, so this must not run while a case without its own options is still working.
void ReleaseForensicImagingOptions()
{
    OptionsRecord() = ForensicImagingOptions{};
    OptionsRecordCurrent() = false;
}

bool HasCurrentImagingOptions()
{
    return OptionsRecordCurrent();
}

// Creates the one shared writer on first request and returns the same object afterwards.
// ClearCaseCreator empties it without deleting it, and never creates one.
ForensicCreateCase *CaseCreator()
{
    ForensicCreateCase *&writer = WriterSlot();
    if (!writer)
        writer = new ForensicCreateCase;
    return writer;
}

void ClearCaseCreator()
{
    if (ForensicCreateCase *writer = WriterSlot())
        writer->ClearState();
}

ForensicCreateCase::ForensicCreateCase(QObject *parent) : QObject(parent) {}

// Only the shared instance empties the slot. The next CaseCreator call then builds a new writer
// instead of returning a dangling pointer.
ForensicCreateCase::~ForensicCreateCase()
{
    if (WriterSlot() == this)
        WriterSlot() = nullptr;
}

// The case's own options win when set; otherwise the reference leads to the live global record, so
// a change made there during a run is seen at once.
const ForensicImagingOptions &ForensicCreateCase::Options() const
{
    return m_options ? *m_options : CurrentImagingOptions();
}

// Returns the object to its state before a case, dropping unfinished hashers and closing files
// that are still open. It must not run while an image is being written, because the writers use
// the acquisition hasher without a null check. Chunk size and sector size stay as they are;
// BeginCase handles them.
void ForensicCreateCase::ClearState()
{
    m_acquisition.reset();
    m_verification.reset();
    m_hashCodes.clear();
    m_hashResults.clear();
    m_fragmentPaths.clear();
    m_reportLines.clear();
    m_outcome = CaseOutcome::Completed;
    m_readBackFile.Reset();
    m_readBackMethod = ImageReadBack::Method::None;
    m_badSectors = 0;
    m_sectorsWritten = 0;
    m_reportSaved = false;
    m_pdfReportSaved = false;
    if (m_reportFile.isOpen())
        m_reportFile.close();
    if (m_image.isOpen())
        m_image.close();
    m_evidenceDevice.Close();
}

// Pads to three digits and lets larger numbers grow: 7 gives ".007", 42 gives ".042", 1000 gives
// ".1000". Zero gives an empty text, as fragments count from 1.
QString ForensicCreateCase::FragmentExtension(quint32 n)
{
    if (n == 0)
        return {};
    if (n < 10)
        return QStringLiteral(".00") + QString::number(n);
    if (n < 100)
        return QStringLiteral(".0") + QString::number(n);
    return QLatin1Char('.') + QString::number(n);
}

QString ForensicCreateCase::HashReportName(int code)
{
    return HashDisplayName(code);
}

// Also goes into the E01 header as its "av" value. For another product the text is empty, and
// E01HeaderText then leaves the field out.
QString ForensicCreateCase::ProductVersionText()
{
    const QString version = QStringLiteral(" v") + QLatin1String(platform::SuiteVersion());
    if (gApp.Product == ProductDataRecovery) {
        QString title = tr("Salvorix for Linux");
        if (gApp.EditionCode == 6)
            title = gApp.ForensicTitle;
        else if (gApp.EditionCode == 7)
            title = gApp.ForensicToolkitTitle;
        return title + version;
    }
    if (gApp.Product == ProductPhotoRecovery)
        return tr("Lumarine for Linux") + version;
    return {};
}

QString ForensicCreateCase::OutcomeText(CaseOutcome outcome)
{
    switch (outcome) {
    case CaseOutcome::Completed:
        return tr("Completed");
    case CaseOutcome::Stopped:
        return tr("Stopped by the user");
    case CaseOutcome::EvidenceNotOpened:
        return tr("The evidence could not be opened for reading (root rights are needed)");
    case CaseOutcome::ImageNotCreated:
        return tr("The image file could not be created");
    case CaseOutcome::WriteFailed:
        return tr("Writing the image failed");
    case CaseOutcome::CompressionFailed:
        return tr("Compressing the image failed");
    case CaseOutcome::EvidenceChanged:
        return tr("The evidence is no longer the disk chosen: no image was made");
    }
    return {};
}

QString ForensicCreateCase::ReportPath() const
{
    return Options().DestinationFolder + QLatin1Char('/') + Options().CaseName + QStringLiteral(".txt");
}

// Names only the first file of a split image: ".E01" for E01, ".001" for every other format.
QString ForensicCreateCase::ImagePath() const
{
    const QString extension = Options().OutputFormat == ForensicImageE01 ? SegmentExtension(1) : FragmentExtension(1);
    return Options().DestinationFolder + QLatin1Char('/') + Options().CaseName + extension;
}

// The first failure is kept: once WriteFailed is set, a later Stopped or ImageNotCreated changes
// nothing. Callers can therefore report outcomes in whatever order they meet them.
void ForensicCreateCase::SetOutcome(CaseOutcome outcome)
{
    if (m_outcome == CaseOutcome::Completed || m_outcome == CaseOutcome::Stopped) {
        if (m_outcome != outcome)
            qCWarning(lcForensicCase) << "case outcome:" << OutcomeText(outcome);
        // A failure replaces a stop: what went wrong is what the user must see.
        if (m_outcome == CaseOutcome::Completed || outcome != CaseOutcome::Stopped)
            m_outcome = outcome;
    }
}

// MD5 and SHA-1 are computed for every case, because the E01 closing sections look both up by code
// and would store zeros for a missing one. The user's choice is added only when it is MD4 or lies
// in the SHA-224 to Keccak-512 range.
void ForensicCreateCase::PrepareHashes()
{
    const ForensicImagingOptions &o = Options();
    m_hashCodes = {HashMd5, HashSha1};
    const quint8 code = o.HashCode;
    if (code == HashMd4 || (code >= HashSha224 && code <= HashKeccak512))
        m_hashCodes << code;
    // Both hashers get the same code list, which lets CollectHashResults pair their digests by
    // index. A null verification hasher is also the switch that makes both writers leave out the
    // read-back.
    m_acquisition = std::make_unique<CaseHasher>(m_hashCodes);
    if (o.VerifyAfterCreation)
        m_verification = std::make_unique<CaseHasher>(m_hashCodes);
}

void ForensicCreateCase::BeginCase()
{
    // Evidence bytes per E01 chunk. With the entry limit below, one sectors section covers at most
    // 16375 * 32768 = 536,576,000 evidence bytes before WriteTablePair closes it.
    m_chunkSize = 32768;
    m_tableEntryLimit = 16375;
    PrepareHashes();

    m_driveNumber = 0;
    m_evidenceChanged = false;
    m_evidenceChangedText.clear();
    m_evidenceDevice.Close();
    {
        // The number is read and its device opened while no drive-list
        // build is under way: the number then leads to the listed device.
        QMutexLocker build(&DriveListBuildLock());
        const Drive *evidence = gApp.SelectedDrive;
        if (evidence && IsDiskEvidenceKind(evidence->Kind) && evidence->Disk()) {
            // Sector size in units of 512 bytes, so 8 means 4096. The minimum of 1 matters because
            // the writers divide by the resulting sector size.
            m_sectorUnits = qMax<quint32>(evidence->Disk()->SectorUnits, 1);
            m_driveNumber = evidence->Disk()->DriveNumber;
        } else if (evidence && IsVolumeEvidenceKind(evidence->Kind) && evidence->Volume()) {
            m_sectorUnits = qMax<quint32>(evidence->Volume()->SectorUnits, 1);
            m_driveNumber = evidence->Volume()->DriveNumber;
        }
        if (evidence && (IsDiskEvidenceKind(evidence->Kind) || IsVolumeEvidenceKind(evidence->Kind)))
            m_evidenceDevice =
                OpenJobSource(m_driveNumber, DeviceOfDrive(evidence), &m_evidenceChanged, &m_evidenceChangedText);
    }

    // A report that cannot be created does not stop the case; the failure is only logged and
    // remembered in m_reportSaved.
    m_reportFile.setFileName(ReportPath());
    m_reportSaved = m_reportFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!m_reportSaved)
        qCWarning(lcForensicCase) << "the case report cannot be created:" << m_reportFile.fileName()
                                  << m_reportFile.errorString();
    WriteReportOpening();
}

// Every path through here ends in exactly one FinishReports call, made by the chosen writer or at
// the bottom. Callers must not add another.
void ForensicCreateCase::CreateImage()
{
    const ForensicImagingOptions &o = Options();
    const bool split = o.SplitMode == ForensicSplitFragments;
    if (o.SplitMode == ForensicSplitNone || split) {
        if (o.OutputFormat == ForensicImageDd) {
            // One dd writer serves both split modes, since WriteBlock reads the split mode itself.
            WriteDdImage();
            return;
        }
        if (o.OutputFormat == ForensicImageE01) {
            if (split)
                WriteFragmentedE01Image();
            else
                WriteSingleE01Image();
            return;
        }
    }
    // No writer for this format here: the case says so instead of
    // pretending to an image.
    qCWarning(lcForensicCase) << "no image writer for format" << o.OutputFormat << "split" << o.SplitMode;
    SetOutcome(CaseOutcome::ImageNotCreated);
    FinishReports();
}

// Outcome and hash results must be settled before this call, because the PDF writer receives the
// whole case object. The text report counts as saved only if it also reaches the disk, so a failed
// flush or fsync withdraws m_reportSaved.
void ForensicCreateCase::FinishReports()
{
    WriteReportClosing();
    if (m_reportFile.isOpen()) {
        if (!m_reportFile.flush() || ::fsync(m_reportFile.handle()) != 0)
            m_reportSaved = false;
        m_reportFile.close();
    }
    WritePdfReport();
}

// Falls back to false when the settings store cannot be opened or has no such key. The writers ask
// once before their loop, so a change during a run has no effect on it.
bool ForensicCreateCase::SkipBadSectorsSetting() const
{
    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    return store && store->Value(QStringLiteral("SkipBadSectorsInImaging"), false).toBool();
}

// For a plain drive source, the device that BeginCase opened decides; other sources are probed by
// drive number.
bool ForensicCreateCase::EvidenceCanBeOpened() const
{
    const Drive *evidence = gApp.SelectedDrive;
    if (!evidence || !(IsDiskEvidenceKind(evidence->Kind) || IsVolumeEvidenceKind(evidence->Kind)))
        return false;
    return PlainDriveSource() ? m_evidenceDevice.IsOpen() : SourceCanBeOpened(m_driveNumber);
}

// The pointer leads to a member, so it is valid only until BeginCase or ClearState closes the
// device.
SectorHandle ForensicCreateCase::EvidenceHandle() const
{
    return m_evidenceDevice.IsOpen() ? &m_evidenceDevice : nullptr;
}

void ForensicCreateCase::SendSectorRead(qint64 sector)
{
    const qint64 count = qMax<qint64>(Options().LastSector - Options().FirstSector, 0);
    emit CreateCaseSectorRead(tr("Reading Sector  ") + QString::number(sector) + tr(" of  ") + QString::number(count));
}

// Truncates an existing file of the same name. Fragment number and byte count change only after
// the open succeeded, and the path is listed only for split images.
bool ForensicCreateCase::OpenImageFile(quint32 number)
{
    const ForensicImagingOptions &o = Options();
    m_image.setFileName(o.DestinationFolder + QLatin1Char('/') + o.CaseName + FragmentExtension(number));
    // Unbuffered: every write reaches the file at once and its result is
    // the file's, and the read-back reads what the file holds.
    if (!m_image.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        qCWarning(lcForensicCase) << "the image file cannot be created:" << m_image.fileName() << m_image.errorString();
        return false;
    }
    m_fragmentNumber = number;
    m_fragmentBytes = 0;
    if (o.SplitMode == ForensicSplitFragments)
        m_fragmentPaths << m_image.fileName();
    return true;
}

bool ForensicCreateCase::CloseImageFile()
{
    if (!m_image.isOpen())
        return true;
    // The image counts as written once the file system has it.
    bool ok = m_image.flush() && ::fsync(m_image.handle()) == 0;
    m_readBackFile.Close();
    m_image.close();
    // Read after close, because closing can itself report an error.
    ok = ok && m_image.error() == QFileDevice::NoError;
    if (!ok)
        qCWarning(lcForensicCase) << "the image file could not be completed:" << m_image.fileName();
    return ok;
}

// Writes one piece that fits the open file. Bytes enter the acquisition hash only after a complete
// write, so the hash never covers data the file refused. If the read-back then fails, the
// verification hash lacks the piece and the two digests differ as well.
bool ForensicCreateCase::WritePiece(const char *data, qint64 bytes)
{
    if (!m_image.isOpen())
        return false;
    const qint64 at = m_fragmentBytes;
    if (m_image.write(data, bytes) != bytes) {
        qCWarning(lcForensicCase) << "a write to the image failed:" << m_image.fileName() << m_image.errorString();
        return false;
    }
    m_fragmentBytes += bytes;
    m_acquisition->Add(data, bytes);
    if (!m_verification)
        return true;
    // The buffer only grows and may be longer than this piece, so the hash below takes the piece's
    // length and not the buffer's.
    if (m_readBack.size() < bytes)
        m_readBack.resize(int(bytes));
    if (!m_readBackFile.Read(m_image.fileName(), m_image.handle(), at, m_readBack.data(), bytes)) {
        qCWarning(lcForensicCase) << "the image could not be read back:" << m_image.fileName();
        return false;
    }
    m_verification->Add(m_readBack.constData(), bytes);
    return true;
}

// Cuts a block at fragment borders. With fragments of 100 bytes and 70 already written, a block of
// 50 becomes a piece of 30, a new file and a piece of 20.
bool ForensicCreateCase::WriteBlock(const char *data, qint64 bytes)
{
    const ForensicImagingOptions &o = Options();
    const bool fragments = o.SplitMode == ForensicSplitFragments && o.FragmentSizeBytes > 0;
    while (bytes > 0) {
        qint64 piece = bytes;
        if (fragments) {
            // The switch waits until more data arrives, so an image that ends exactly on a border
            // leaves no empty last fragment.
            if (m_fragmentBytes >= o.FragmentSizeBytes) {
                if (!CloseImageFile() || !OpenImageFile(m_fragmentNumber + 1))
                    return false;
            }
            piece = qMin(bytes, o.FragmentSizeBytes - m_fragmentBytes);
        }
        if (!WritePiece(data, piece))
            return false;
        data += piece;
        bytes -= piece;
    }
    return true;
}

void ForensicCreateCase::WriteDdImage()
{
    const ForensicImagingOptions &o = Options();
    gApp.BadSectorCounter = 0;
    m_badSectors = 0;
    m_sectorsWritten = 0;
    // LastSector is exclusive: 100 to 150 means 50 sectors. A reversed range counts as zero and
    // the loop below does not run.
    const qint64 count = qMax<qint64>(o.LastSector - o.FirstSector, 0);
    const quint32 sectorBytes = m_sectorUnits * 512;

    emit CreateCaseProgressReset();
    emit MaximumCreateCaseProgress(kProgressMaximum);
    unsigned long counter = 0;
    if (!gApp.ImagingStepReadFailed) {
        emit CreateCaseProgressValue(0);
        counter = 1;
    }

    const bool skipBadSectors = SkipBadSectorsSetting();

    // No image is made of an evidence that cannot be read: it would be all
    // zeros.
    const Drive *evidence = gApp.SelectedDrive;
    const bool evidenceOpened = EvidenceCanBeOpened();
    const bool created = evidenceOpened && OpenImageFile(1);

    // Sectors per progress step; at least one, so that a range smaller than
    // the maximum still advances.
    qint64 step = count / kProgressMaximum;
    if (count % kProgressMaximum != 0 && (m_sectorUnits <= 1 || count % m_sectorUnits != 0))
        ++step;
    step = qMax<qint64>(step, 1);

    emit CreateCaseDisplayLable(evidence ? evidence->GetDisplayName() : QString(), o.FirstSector, o.LastSector);

    if (!evidenceOpened) {
        qCWarning(lcForensicCase) << "the evidence cannot be opened for reading, drive" << m_driveNumber;
        SetOutcome(m_evidenceChanged ? CaseOutcome::EvidenceChanged : CaseOutcome::EvidenceNotOpened);
    } else if (!created) {
        SetOutcome(CaseOutcome::ImageNotCreated);
    } else {
        QByteArray buffer(int(kBufferBytes), '\0');
        const qint64 chunkSectors = kBufferBytes / sectorBytes;
        const auto onBadSector = [this] {
            ++gApp.BadSectorCounter;
            ++m_badSectors;
            emit BadSectorValue();
            emit CreateBadImageProgressValue();
        };

        // Counts from the start of the range; FirstSector is added to get the position on the
        // evidence.
        qint64 pos = 0;          // sectors done
        qint64 reportedEnd = 0;  // end of the last step reported
        qint64 lastChunk = o.FirstSector;
        bool stepFailed = false; // a chunk of the step in progress failed
        gApp.ImagingStepReadFailed = 0;
        // Reports the step that ends at `end` (or was cut short there).
        const auto reportStep = [&](qint64 end, bool chunkFailed) {
            SendSectorRead(lastChunk);
            gApp.ImagingStepReadFailed = stepFailed ? 1 : 0;
            if (!stepFailed)
                emit CreateCaseProgressValue(counter++);
            reportedEnd = end;
            // The next step starts inside this chunk when it ends before it.
            stepFailed = chunkFailed && end < pos;
        };

        while (pos < count) {
            if (gApp.ScanStopRequested)
                break;
            const qint64 left = count - pos;
            // True only for a chunk shorter than the buffer. A range that is an exact multiple of
            // the chunk size has no final chunk and reports its end through the normal steps.
            const bool finalChunk = left < chunkSectors;
            const qint64 sectors = finalChunk ? left : chunkSectors;
            lastChunk = o.FirstSector + pos;
            // The buffer is reused, so without this a sector the read leaves unfilled would carry
            // the previous chunk's bytes into the image.
            std::memset(buffer.data(), 0, size_t(sectors * sectorBytes));
            const SectorChunkRead read = ReadSectorChunk(m_sectorUnits, m_driveNumber, lastChunk, sectors, sectorBytes,
                                                         buffer.data(), skipBadSectors, onBadSector, EvidenceHandle());
            if (read.chunkFailed && !finalChunk) {
                stepFailed = true;
                ++counter;
            }
            // Only the settled sectors are written, so a stop during the re-reads still keeps what
            // was obtained. A block that fails part way adds nothing to m_sectorsWritten.
            const bool written = WriteBlock(buffer.constData(), read.settled * sectorBytes);
            if (written)
                m_sectorsWritten += read.settled;
            pos += read.settled;
            if (finalChunk && read.settled == sectors) {
                SendSectorRead(lastChunk);
                counter = kProgressMaximum;
                emit CreateCaseProgressValue(kProgressMaximum);
                reportedEnd = pos;
            } else {
                // One chunk may finish several steps or none. With a step of 300 and pos moving
                // from 0 to 1000, steps ending at 300, 600 and 900 are reported, and the last 100
                // sectors count towards the next one.
                while (reportedEnd + step <= pos)
                    reportStep(reportedEnd + step, read.chunkFailed);
            }
            if (!written) {
                gApp.ImagingWriteFailed = 1;
                SetOutcome(CaseOutcome::WriteFailed);
                break;
            }
            if (read.settled < sectors)
                break; // stopped during the re-reads
        }
        // A step that a stop cut short is still reported.
        if (reportedEnd < pos && pos < count)
            reportStep(pos, false);
    }

    if (!gApp.ScanStopRequested)
        emit CreateCaseProgressValue(kProgressMaximum - 1);
    if (created && !CloseImageFile()) {
        gApp.ImagingWriteFailed = 1;
        SetOutcome(CaseOutcome::WriteFailed);
    }
    // A failure set earlier survives this, and a hash mismatch found just below still replaces the
    // stop.
    if (gApp.ScanStopRequested)
        SetOutcome(CaseOutcome::Stopped);
    if (created)
        CollectHashResults();
    FinishReports();
}

// Finishes both hashers and releases them, so it can be called once per image: a second call would
// clear the results and return with none.
void ForensicCreateCase::CollectHashResults()
{
    m_hashResults.clear();
    if (!m_acquisition)
        return;
    const std::vector<FileDigest> acquired = m_acquisition->Finish();
    const std::vector<FileDigest> verified = m_verification ? m_verification->Finish() : std::vector<FileDigest>{};
    m_readBackMethod = m_verification ? m_readBackFile.Used() : ImageReadBack::Method::None;
    for (size_t i = 0; i < acquired.size(); ++i) {
        if (acquired[i].hex.isEmpty())
            continue;
        ImageHashResult result;
        result.code = acquired[i].code;
        result.acquisition = acquired[i].hex;
        // Without a matching entry the verification text stays empty, which counts as a mismatch
        // when verification is on.
        if (i < verified.size())
            result.verification = verified[i].hex;
        // What was read back differs from what was written: the write path
        // lost data, whatever the rest of the case says.
        if (m_verification && result.verification != result.acquisition)
            SetOutcome(CaseOutcome::WriteFailed);
        m_hashResults.push_back(std::move(result));
    }
    // Released only after the loop, which still tests m_verification to decide whether digests
    // must match.
    m_acquisition.reset();
    m_verification.reset();
}

namespace {

ForensicCreateCase::PdfReportWriter &PdfWriterSlot()
{
    static ForensicCreateCase::PdfReportWriter writer;
    return writer;
}

} // namespace

// Must be installed before a case finishes; otherwise WritePdfReport logs a warning and the case
// ends without a PDF. One writer serves all cases, and a later call replaces it.
void ForensicCreateCase::InstallPdfReportWriter(const PdfReportWriter &writer)
{
    PdfWriterSlot() = writer;
}

QString ForensicCreateCase::PdfReportPath() const
{
    return Options().DestinationFolder + QLatin1Char('/') + Options().CaseName + QStringLiteral(" Report.pdf");
}

void ForensicCreateCase::WritePdfReport()
{
    m_pdfReportSaved = false;
    const QString path = PdfReportPath();
    if (!PdfWriterSlot()) {
        qCWarning(lcForensicCase) << "no PDF case report writer installed:" << path << "was not written";
        return;
    }
    QString problem;
    m_pdfReportSaved = PdfWriterSlot()(*this, path, &problem);
    if (!m_pdfReportSaved)
        qCWarning(lcForensicCase).noquote() << "The PDF case report was not written:" << problem;
}
