/*
 * Copies a range of sectors from the selected drive into an image file on a worker thread, then
 * appends a tail built from the source and the amount copied. StartImageCopy stores the path and
 * starts run(), which captures the drive, lets CopySectors pair ReadRequest with WriteRequest, and
 * finishes the file. m_sectorsCopied links these parts: it gives the next sector to read, ends the
 * loop and goes into the tail. m_mutex is held for the whole job, so the range has to be set
 * before the start.
 */
#include "imaging/engine/QCreateImageThread.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "imaging/engine/ImageTrailer.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QFile>
#include <QMutexLocker>

#include <unistd.h>

namespace {

constexpr qint64 kBufferBytes = 4 * 1024 * 1024;
constexpr quint32 kProgressMaximum = 1024;

// A decimal sector number; anything else counts as 0.
qint64 SectorFromText(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

struct DriveFree
{
    void operator()(Drive *drive) const { FreeDrive(drive); }
};

// A private copy of the source node and its record: a drive-list rebuild
// may free the selected node while the copy runs.
std::unique_ptr<Drive, DriveFree> CopyOfDrive(const Drive *drive)
{
    if (!drive)
        return nullptr;
    const QByteArray stored = StoreDrive(*drive);
    qsizetype used = 0;
    return std::unique_ptr<Drive, DriveFree>(LoadStoredDrive(stored.constData(), stored.size(), &used, nullptr));
}

} // namespace

QCreateImageThread::QCreateImageThread(QObject *parent) : QThread(parent), m_opener(&OpenImageFile) {}

QCreateImageThread::~QCreateImageThread()
{
    // The flag is raised only for a running job: run() does not clear it at its start, so one left
    // behind would abort the next job before its first read.
    if (isRunning())
        gApp.ScanStopRequested = 1;
    m_wake.wakeAll();
    wait();
}

void QCreateImageThread::SetSectorRange(const QString &startText, const QString &endText)
{
    QMutexLocker lock(&m_mutex);
    m_startText = startText;
    m_endText = endText;
}

void QCreateImageThread::StartImageCopy(const QString &imagePath)
{
    // A job holds the lock from start to end: a second start only asks the
    // running one to stop, without waiting for it.
    if (isRunning()) {
        gApp.ScanStopRequested = 1;
        m_wake.wakeAll();
        return;
    }
    // run() takes the same lock first, so the new thread cannot read the path until this method
    // has returned.
    QMutexLocker lock(&m_mutex);
    m_imagePath = imagePath;
    // Running from the start's return, as the GUI's guards expect.
    gApp.ScanRunning = 1;
    start(QThread::LowPriority);
}

std::unique_ptr<QIODevice> QCreateImageThread::OpenImageFile(const QString &path, QString *error)
{
    auto file = std::make_unique<QFile>(path);
    // An existing file is emptied here. Without buffering, write() reports what the system really
    // took, and WriteRequest relies on that count after a short write.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = file->errorString();
        return nullptr;
    }
    return file;
}

void QCreateImageThread::SetImageOpener(ImageOpener opener)
{
    QMutexLocker lock(&m_mutex);
    m_opener = opener ? std::move(opener) : ImageOpener(&OpenImageFile);
}

qint64 QCreateImageThread::StepSectorsFor(qint64 rangeSectors, quint32 sectorUnits)
{
    if (rangeSectors <= 0)
        return 1;
    qint64 step = rangeSectors / 1024;
    // Rounds up when the range is not a multiple of 1024, except for larger source sectors when
    // the range is a multiple of sectorUnits. With sectorUnits 1, 2050 sectors give 2 and then 3;
    // with sectorUnits 4, 2052 stay at 2.
    if (rangeSectors % 1024 != 0 && (sectorUnits <= 1 || rangeSectors % sectorUnits != 0))
        ++step;
    // A range of 500 with sectorUnits 4 divides to 0 and is not rounded up above.
    return qMax<qint64>(step, 1);
}

void QCreateImageThread::run()
{
    QMutexLocker lock(&m_mutex);
    gApp.ScanRunning = 1;
    gApp.BadSectorCounter = 0;
    gApp.ImagingStepReadFailed = 0;
    gApp.ImagingWriteFailed = 0;
    m_sectorsCopied = 0;

    // The selected drive and its device are taken while no drive-list build
    // is under way: its number then leads to the device the list shows.
    std::unique_ptr<Drive, DriveFree> source;
    ImageSource geometry;
    bool listChanged = false;
    QString changedText;
    {
        QMutexLocker build(&DriveListBuildLock());
        source = CopyOfDrive(gApp.SelectedDrive);
        geometry = source ? ImageSourceOf(*source) : ImageSource{};
        m_sectorUnits = geometry.SourceSectorBytes() / 512;
        m_driveNumber = geometry.driveNumber;
        // The device the user chose, checked on its own node before the
        // first read.
        m_sourceDevice = geometry.valid ? OpenJobSource(m_driveNumber, DeviceOfDrive(gApp.SelectedDrive),
                                                        &listChanged, &changedText)
                                        : platform::RawDevice();
    }

    QString failure;
    // A stop raised before this point leaves failure empty and no image open, so the job ends with
    // the abort signal and no file is created or emptied.
    if (!gApp.ScanStopRequested) {
        if (m_imagePath.isEmpty())
            failure = tr("No image file was chosen.");
        else if (!geometry.valid)
            failure = tr("The selected drive cannot be copied into an image.");
        else if (listChanged)
            failure = changedText + QLatin1Char(' ') + tr("No image was made: choose the disk again.");
        else
            failure = CopySectors(*source, geometry);
    }

    // m_image is set as soon as the opener succeeds, so a stopped or cut-short copy gets its tail
    // too, made with the sectors that were really written.
    if (m_image) {
        QByteArray tail;
        AppendImageTail(tail, *source, m_sectorsCopied, gApp.Product, QDateTime::currentDateTime());
        if (m_image->write(tail) != tail.size())
            gApp.ImagingWriteFailed = 1;
        // Only a real file can be forced to disk. Both calls must come before close(), after which
        // the handle is no longer valid.
        if (auto *file = qobject_cast<QFile *>(m_image.get())) {
            if (!file->flush() || ::fsync(file->handle()) != 0)
                gApp.ImagingWriteFailed = 1;
        }
        m_image->close();
        m_image.reset();
    }

    // One end signal is sent: a failure text outranks a stop, and a stop outranks success. The
    // disk warning comes in addition to it.
    if (!failure.isEmpty())
        emit OnCreateImageFailed(failure);
    else if (gApp.ScanStopRequested)
        emit OnCreateImageAbort();
    else
        emit OnCreateImageSuccess();
    if (gApp.ImagingWriteFailed)
        emit DiskSpaceFullWarning();

    m_sourceDevice.Close();
    gApp.ScanRunning = 0;
    // Cleared at the end and not at the start, so that a stop raised between StartImageCopy and
    // run() still counts.
    gApp.ScanStopRequested = 0;
    m_startText.clear();
    m_endText.clear();
}

QString QCreateImageThread::CopySectors(const Drive &source, const ImageSource &geometry)
{
    m_start = SectorFromText(m_startText);
    m_end = SectorFromText(m_endText);
    // The end is excluded: 100 to 300 copies 200 sectors. A negative start, or an end not above
    // the start, gives 0; the loop is then skipped and the image holds just its tail.
    const qint64 range = m_start >= 0 && m_end > m_start ? m_end - m_start : 0;

    emit CreateImageProgressReset();
    emit MaximumCreateImageProgress(kProgressMaximum);
    emit CreateImageProgressValue(0);
    m_progress = 1;

    const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    m_skipBadSectors = store && store->Value(QStringLiteral("SkipBadSectorsInImaging"), false).toBool();

    QString openError;
    // On failure m_image stays null, which also keeps run() from writing a tail.
    m_image = m_opener(m_imagePath, &openError);
    const qint64 step = StepSectorsFor(range, geometry.sectorUnits);
    emit CreateImageDisplayLable(source.GetDisplayName(), quint32(m_start), quint32(m_end), quint32(step / 2048));
    if (!m_image)
        return tr("The image file could not be created: %1").arg(openError);

    m_sectorBytes = geometry.SourceSectorBytes();
    const qint64 bufferSectors = kBufferBytes / m_sectorBytes;
    m_buffer = QByteArray(int(kBufferBytes), '\0');

    while (m_sectorsCopied < range) {
        if (gApp.ScanStopRequested)
            break;
        gApp.ImagingStepReadFailed = 0;
        const qint64 left = range - m_sectorsCopied;
        // Less than one buffer is left, so it goes in a single request whatever the step is. For
        // 10000 sectors of 512 bytes the step is 10, and after 181 steps the remaining 8190 are
        // read here.
        if (left < bufferSectors) {
            const qint64 first = m_start + m_sectorsCopied;
            const bool written = WriteRequest(ReadRequest(first, left, true));
            SendSectorRead(first);
            emit CreateImageProgressValue(kProgressMaximum);
            m_progress = kProgressMaximum;
            if (!written)
                gApp.ImagingWriteFailed = 1;
            break;
        }

        const qint64 stepSectors = qMin(step, left);
        qint64 done = 0;
        qint64 lastFirst = m_start + m_sectorsCopied;
        bool written = true;
        while (done < stepSectors) {
            // The outer loop has just checked the flag, so this matters for steps larger than the
            // buffer, which take several requests.
            if (done > 0 && gApp.ScanStopRequested)
                break;
            const qint64 sectors = qMin(bufferSectors, stepSectors - done);
            lastFirst = m_start + m_sectorsCopied;
            const qint64 settled = ReadRequest(lastFirst, sectors, false);
            written = WriteRequest(settled);
            // A short count comes only from a stop. What was settled is already written, and the
            // outer loop then sees the flag.
            if (!written || settled < sectors)
                break;
            done += sectors;
        }
        SendSectorRead(lastFirst);
        // A failed read has already moved m_progress on in ReadRequest, so a value is sent only
        // for a step without one.
        if (!gApp.ImagingStepReadFailed)
            emit CreateImageProgressValue(m_progress++);
        if (!written) {
            gApp.ImagingWriteFailed = 1;
            break;
        }
    }

    m_buffer = QByteArray();
    if (!gApp.ScanStopRequested)
        emit CreateImageProgressValue(kProgressMaximum - 1);
    return {};
}

qint64 QCreateImageThread::ReadRequest(qint64 firstSector, qint64 sectors, bool finalRequest)
{
    // What stays unreadable is zeros in the image; a stop ends the image
    // after the sectors already settled.
    const SectorChunkRead read = ReadSectorChunk(m_sectorUnits, m_driveNumber, firstSector, sectors, m_sectorBytes,
                                                 m_buffer.data(), m_skipBadSectors, [this] {
                                                     ++gApp.BadSectorCounter;
                                                     emit BadSectorValue();
                                                     emit CreateBadImageProgressValue();
                                                 },
                                                 m_sourceDevice.IsOpen() ? &m_sourceDevice : nullptr);
    // The final request is left out because its caller sets the bar to the maximum itself.
    if (read.chunkFailed && !finalRequest) {
        gApp.ImagingStepReadFailed = 1;
        ++m_progress;
    }
    return read.settled;
}

bool QCreateImageThread::WriteRequest(qint64 sectors)
{
    if (sectors <= 0)
        return true;
    const qint64 bytes = sectors * m_sectorBytes;
    const qint64 written = m_image->write(m_buffer.constData(), bytes);
    if (written == bytes) {
        m_sectorsCopied += sectors;
        return true;
    }
    // Keep only the whole sectors that reached the file, so that the record
    // and the trailer follow the data the trailer counts.
    m_sectorsCopied += qMax<qint64>(written, 0) / m_sectorBytes;
    // If 1300 bytes of a first request arrive, 512-byte sectors count as 2, the file is cut to
    // 1024 bytes and the odd 276 are dropped. A write that returns -1 counts as 0.
    const qint64 end = m_sectorsCopied * m_sectorBytes;
    if (auto *file = qobject_cast<QFile *>(m_image.get()))
        file->resize(end);
    // The tail is written at the current position, so that has to move back to the cut.
    if (!m_image->isSequential())
        m_image->seek(end);
    return false;
}

void QCreateImageThread::SendSectorRead(qint64 sector)
{
    const QString position = tr("Reading Sector  ") + QString::number(sector) + tr(" of  ") + QString::number(m_end);
    const QString amount = tr("Processed ") + QString::number(sector / 2048) + tr(" MB of ")
                           + QString::number(m_end / 2048) + tr("MB");
    emit CreateImageSectorRead(position, amount);
}
