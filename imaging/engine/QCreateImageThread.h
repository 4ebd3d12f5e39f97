// The imaging job: copies a range of sectors of the selected drive
// (GlobalApp::SelectedDrive) into an image file and ends the file with the
// source record and the trailer (imaging/engine/ImageTrailer.h). The source
// is only read, through the sector dispatcher; the image is written through
// a QFile and made durable (fsync) before it is closed.
//
// The page sets the range, starts the copy and stops it through
// GlobalApp::ScanStopRequested; everything it shows comes from the signals,
// which reach it queued. GlobalApp::ScanRunning is set for the length of a
// job.
#pragma once

#include "platform/RawDevice.h"

#include <QIODevice>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>

struct Drive;
struct ImageSource;

class QCreateImageThread : public QThread
{
    Q_OBJECT
public:
    // Opens the image for writing (created or emptied); null with a reason
    // when it cannot be. The default is OpenImageFile.
    using ImageOpener = std::function<std::unique_ptr<QIODevice>(const QString &path, QString *error)>;

    explicit QCreateImageThread(QObject *parent = nullptr);
    // Asks a running job to stop and waits for it.
    ~QCreateImageThread() override;

    // Decimal first and end sector of the next job (end excluded).
    void SetSectorRange(const QString &startText, const QString &endText);
    // Starts the job at low priority; while one runs, asks it to stop instead.
    void StartImageCopy(const QString &imagePath);

    // The image file as a QFile, unbuffered.
    static std::unique_ptr<QIODevice> OpenImageFile(const QString &path, QString *error);
    // Tests put a device of their own in the file's place.
    void SetImageOpener(ImageOpener opener);

    // Sectors in a progress step of a range, so that a range takes about
    // 1024 steps (sectorUnits: the source's size in 512-byte units).
    static qint64 StepSectorsFor(qint64 rangeSectors, quint32 sectorUnits);

    // Source sectors the last job wrote into the image; read once its end
    // signal has arrived.
    qint64 SectorsCopied() const { return m_sectorsCopied; }

signals:
    void CreateImageProgressReset();
    void MaximumCreateImageProgress(quint32 maximum);
    void CreateImageProgressValue(quint32 value);
    void CreateImageDisplayLable(const QString &sourceName, quint32 firstSector, quint32 endSector,
                                 quint32 stepMegabytes);
    void CreateImageSectorRead(const QString &positionText, const QString &amountText);
    void BadSectorValue();
    void CreateBadImageProgressValue();
    void OnCreateImageAbort();
    void OnCreateImageSuccess();
    void DiskSpaceFullWarning();
    // No copy was made, nothing was read: no image file was chosen, the
    // drive cannot be imaged, its disk is no longer the one the drive list
    // was built with, or the image file could not be created.
    void OnCreateImageFailed(const QString &reason);

protected:
    void run() override;

private:
    // The copy itself; a reason when the image file could not be created.
    QString CopySectors(const Drive &source, const ImageSource &geometry);
    // Reads one request into m_buffer, sector by sector where the whole
    // request fails; the sectors settled (fewer only after a stop).
    qint64 ReadRequest(qint64 firstSector, qint64 sectors, bool finalRequest);
    // Writes the buffer's first sectors; false after a short or failed write.
    bool WriteRequest(qint64 sectors);
    void SendSectorRead(qint64 sector);

    QMutex m_mutex;
    QWaitCondition m_wake; // only ever woken
    ImageOpener m_opener;
    std::unique_ptr<QIODevice> m_image;
    QString m_imagePath;
    QString m_startText;
    QString m_endText;

    // The running job.
    quint32 m_sectorUnits = 1; // of the sector dispatcher's requests (4 for a disc)
    quint32 m_sectorBytes = 512; // one source sector
    quint8 m_driveNumber = 0;
    // The source's device, opened once for the copy (a plain drive): the
    // image holds that device's sectors even when the drive list is
    // rebuilt during the copy.
    platform::RawDevice m_sourceDevice;
    bool m_skipBadSectors = false;
    qint64 m_start = 0;
    qint64 m_end = 0;
    qint64 m_sectorsCopied = 0;
    quint32 m_progress = 1;
    QByteArray m_buffer;
};
