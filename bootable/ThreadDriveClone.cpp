#include "bootable/ThreadDriveClone.h"

#include "bootable/BootableProgram.h"
#include "platform/Platform.h"
#include "platform/PrivateTempFolder.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>

#include <memory>

namespace {

// The FAT32 volume label of the written stick.
const char kVolumeLabel[] = "RECOVERY";

std::unique_ptr<QTemporaryDir> PrivateDownloadFolder()
{
    const QString base = platform::PrivateTempFolder();
    auto folder = base.isEmpty() ? std::make_unique<QTemporaryDir>()
                                 : std::make_unique<QTemporaryDir>(base + QStringLiteral("/boot-files-XXXXXX"));
    return folder->isValid() ? std::move(folder) : nullptr;
}

} // namespace

ThreadDriveClone::ThreadDriveClone(QObject *parent) : QThread(parent)
{
}

ThreadDriveClone::~ThreadDriveClone()
{
    m_wake.wakeAll();
    wait();
}

QString ThreadDriveClone::MediaFolder()
{
    return QDir::fromNativeSeparators(platform::DataDir()) + QStringLiteral("/Resources/media");
}

void ThreadDriveClone::run()
{
    QMutexLocker lock(&m_mutex);
    PrepareBootMedia(gBootable.SelectedDiskIndex);
    m_writing = false;
}

bool ThreadDriveClone::Stopped()
{
    if (!gBootable.StopRequested)
        return false;
    emit PrintRunningProcess(tr("Stopped. The USB drive was not changed."));
    return true;
}

void ThreadDriveClone::Fail(const QString &sentence)
{
    qInfo().noquote() << "Recovery drive:" << sentence;
    emit PrintRunningProcess(sentence);
}

ThreadDriveClone::Fetched ThreadDriveClone::FetchBootFile(const QString &what, const QString &link,
                                                          const QString &sha256, qint64 minimum, int progress,
                                                          const QString &folder, const QString &target)
{
    if (link.trimmed().isEmpty()) {
        Fail(tr("The download link of the %1 is not set: the recovery drive cannot be created.").arg(what));
        return Fetched::Ended;
    }
    // Only a file whose digest the product key names is written: https tells
    // the server, not the file. Without a digest nothing is fetched.
    const QByteArray expected = platform::NormalisedSha256(sha256);
    if (expected.isEmpty()) {
        Fail(tr("The %1 could not be verified: the product key holds no SHA-256 digest for it. "
                "The USB drive was not changed.")
                 .arg(what));
        return Fetched::Ended;
    }
    emit SetProgressValue(progress);
    const QString download = QDir(folder).filePath(QFileInfo(target).fileName());
    qDebug().noquote() << "Recovery drive: downloading" << link << "to" << download;
    platform::DownloadOptions options = m_downloadOptions;
    options.stopRequested = [] { return bool(gBootable.StopRequested); };
    const platform::DownloadResult result = platform::Downloader().Download(link, download, options);
    if (result.stopped) {
        Stopped();
        return Fetched::Ended;
    }
    if (!result.ok) {
        Fail(tr("The %1 could not be downloaded: %2.").arg(what, result.error));
        return Fetched::Ended;
    }
    if (result.bytes < minimum)
        return Fetched::Incomplete;
    if (expected != result.sha256Hex) {
        Fail(tr("The downloaded %1 could not be verified: its SHA-256 digest differs from the expected one. "
                "The USB drive was not changed.")
                 .arg(what));
        return Fetched::Ended;
    }
    // A file already in the media folder stays when it is the same file;
    // anything else there gives way to the verified download.
    if (QFileInfo::exists(target)) {
        if (platform::FileSha256(target) == expected) {
            qDebug().noquote() << "Recovery drive: kept" << target;
            QFile::remove(download);
            return Fetched::Ok;
        }
        qDebug().noquote() << "Recovery drive: replacing" << target << "(another SHA-256 digest)";
        QFile old(target);
        if (!old.remove()) {
            Fail(tr("The %1 could not be put into the media folder (%2): %3.").arg(what, target, old.errorString()));
            return Fetched::Ended;
        }
    }
    QDir().mkpath(QFileInfo(target).path());
    QFile moved(download);
    if (!moved.rename(target)) {
        Fail(tr("The %1 could not be put into the media folder (%2): %3.").arg(what, target, moved.errorString()));
        return Fetched::Ended;
    }
    qDebug().noquote() << "Recovery drive: moved" << download << "to" << target;
    return Fetched::Ok;
}

void ThreadDriveClone::PrepareBootMedia(int diskIndex)
{
    m_writing = false;
    m_wroteDisk = false;
    const QString media = MediaFolder();
    const QString bootImage = media + QStringLiteral("/sources/boot.wim");
    const QString bootManager = media + QStringLiteral("/bootmgr.efi");
    qDebug().noquote() << "Recovery drive: disk" << diskIndex << m_drive.node << "targets" << bootImage << bootManager;
    if (Stopped())
        return;
    if (m_drive.diskIndex != diskIndex || m_drive.node.isEmpty()) {
        Fail(tr("No USB drive is selected."));
        return;
    }

    platform::ProcessRunner &runner = platform::Processes();
    platform::UsbMediaWriter writer(runner, m_writerEnv);
    const platform::MediaCreationAvailability availability = writer.IsMediaCreationAvailable(media, m_drive.node);
    if (!availability.available) {
        Fail(tr("Creating a recovery drive is not available on this system: %1").arg(availability.reason));
        return;
    }

    const BootableChoices links = ReadBootableChoices(platform::Settings());
    const std::unique_ptr<QTemporaryDir> downloads = PrivateDownloadFolder();
    if (!downloads) {
        Fail(tr("No private temporary folder could be made for the downloads."));
        return;
    }
    Fetched fetched = FetchBootFile(tr("boot image"), links.bootImageLink, links.bootImageSha256,
                                    m_bootImageMinimum, 5, downloads->path(), bootImage);
    if (fetched == Fetched::Incomplete)
        emit IncompleteFile();
    if (fetched != Fetched::Ok || Stopped())
        return;
    fetched = FetchBootFile(tr("boot manager"), links.bootManagerLink, links.bootManagerSha256,
                            kBootManagerMinimum, 20, downloads->path(), bootManager);
    if (fetched == Fetched::Incomplete)
        emit IncompleteFile();
    if (fetched != Fetched::Ok)
        return;

    // The last point a stop is taken: from the erase on the run goes to its end.
    if (Stopped())
        return;
    emit SetProgressValue(35);
    platform::UsbDiskIdentity listed;
    listed.node = m_drive.node;
    listed.serial = m_drive.serial;
    listed.sizeBytes = m_drive.sizeBytes;
    listed.device = m_drive.device;
    const QString refusal = writer.Reidentify(listed);
    if (!refusal.isEmpty()) {
        Fail(refusal);
        return;
    }
    m_writing = true;
    m_wroteDisk = true;
    qDebug().noquote() << "Recovery drive: writing" << writer.Node();
    QString error = writer.Clean();
    if (error.isEmpty())
        error = writer.Partition();
    if (error.isEmpty()) {
        emit SetProgressValue(45);
        error = writer.Format(QString::fromLatin1(kVolumeLabel));
    }
    if (error.isEmpty()) {
        emit SetProgressValue(60);
        emit SetProgressValue(60);
        error = writer.CopyMedia(media);
    }
    if (error.isEmpty())
        error = writer.FlushAndVerify(media);
    if (!error.isEmpty()) {
        Fail(error);
        return;
    }
    emit SetProgressValue(100);
    emit ProcessComplete();
}
