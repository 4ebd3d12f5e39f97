/*
 * Fetches an installer and its signature on a worker thread, checks the pair and hands the
 * installer to the desktop. The dialog reads the base address and the least size from the settings
 * store, empties the download folder and passes one job to the worker. A timer polls the worker's
 * atomic byte count, while start, failure and finish arrive as queued signals in the dialog's
 * thread. A failure ends in a message and DownloadEnded; once the installer is opened, the program
 * quits instead.
 */
#include "update/InstallerDownload.h"

#include "update/InstallerSignature.h"

#include "platform/Downloader.h"
#include "platform/LinkOpener.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutexLocker>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <climits>

namespace update {

namespace {

// Anything longer is no signature: its transfer is cut short.
constexpr qint64 kSignatureLimit = 4096;

} // namespace

QDownloadThread::~QDownloadThread()
{
    // The stop flag goes up first, or wait() would last as long as the rest of the transfer. A
    // QThread must not be destroyed while it still runs.
    RequestStop();
    wait();
}

void QDownloadThread::StartDownload(const InstallerJob &job)
{
    QMutexLocker lock(&m_jobLock);
    m_job = job;
    // Cleared before start(), so that a count or a stop request left from an earlier run does not
    // reach the new one.
    m_received.store(0);
    m_stop.store(false);
    if (!isRunning())
        start(QThread::LowPriority);
}

void QDownloadThread::run()
{
    // Held until run() returns, so m_job cannot change between the installer, the signature and
    // the check.
    QMutexLocker lock(&m_jobLock);
    emit OnDownloadStart();
    const platform::Downloader downloader;
    platform::DownloadOptions options;
    options.extraCaCertificatesFile = m_job.extraCaCertificatesFile;
    options.stallLimitMs = m_job.stallLimitMs;
    options.stopRequested = [this] { return m_stop.load(); };
    options.progress = [this](qint64 bytes) { m_received.store(bytes); };
    const platform::DownloadResult installer = downloader.Download(m_job.installerUrl, m_job.targetPath, options);
    // The size is checked as well as the result, because a short file can arrive without a
    // transfer error. A file of exactly minimumSize bytes passes; one byte less is Partial.
    if (!installer.ok || quint64(installer.bytes) < m_job.minimumSize) {
        QFile::remove(m_job.targetPath);
        emit OnDownloadFailed(DownloadFailure::Partial);
        return;
    }
    const QString signaturePath = m_job.targetPath + QStringLiteral(".sig");
    bool oversized = false;
    // From here on the byte count serves the size limit alone. m_received keeps the installer's
    // size, so the dialog's figure does not fall back while the signature is fetched.
    options.progress = [&oversized](qint64 bytes) { oversized = oversized || bytes > kSignatureLimit; };
    options.stopRequested = [this, &oversized] { return m_stop.load() || oversized; };
    const platform::DownloadResult signature = downloader.Download(m_job.signatureUrl, signaturePath, options);
    // A failed signature transfer is not reported by itself: with the file gone, the check below
    // returns Missing and the job ends as Unverified.
    if (!signature.ok)
        QFile::remove(signaturePath);
    // OnDownloadFinish is emitted only after a Valid verdict. Any other verdict removes both
    // files, so the rejected installer does not stay at the target path.
    if (VerifyInstallerSignature(m_job.targetPath, signaturePath, m_job.publicKey) != SignatureVerdict::Valid) {
        QFile::remove(m_job.targetPath);
        QFile::remove(signaturePath);
        emit OnDownloadFailed(DownloadFailure::Unverified);
        return;
    }
    emit OnDownloadFinish(m_job.targetPath);
}

QString QDownloadApp::DownloadFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // An empty result means there is no cache location. Adding "/update" to it would name a folder
    // at the file system's root, which StartInstallerDownload would then try to empty.
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/update");
}

QString QDownloadApp::ProgressText(qint64 elapsedMs, qint64 bytes)
{
    // Whole seconds are cut, not rounded, and a megabyte is 1048576 bytes: 61500 ms and 5767168
    // bytes give "61 sec" and "5.50 MB".
    return tr("Time Elapsed: ") + QString::number(elapsedMs / 1000) + tr(" sec ") + QLatin1Char('(')
           + QString::number(double(bytes) / 1048576.0, 'f', 2) + tr(" MB copied) ");
}

QString QDownloadApp::PartialText()
{
    return tr("Update failed due to partial download.");
}

QString QDownloadApp::UnverifiedText()
{
    return tr("The downloaded update could not be verified and was not installed.");
}

QString QDownloadApp::NotStartedText(const QString &path)
{
    return tr("The update could not be started on this system. The installer is at %1.").arg(path);
}

QDownloadApp::QDownloadApp(const UpdateHost &host, QWidget *parent) : UpdateDialog(host, "DownloadUpdate", parent)
{
    label = AddLabel("label", QRect(0, 30, 490, 354), 0);
    SetPicture(label);
    DownLoadLabel = AddLabel("DownLoadLabel", QRect(135, 73, 354, 25), 11, true);
    ExeDownLoadProgressBar = new QProgressBar(m_pBackgroundFrame);
    ExeDownLoadProgressBar->setObjectName(QStringLiteral("ExeDownLoadProgressBar"));
    ExeDownLoadProgressBar->setGeometry(135, 174, 341, 20);
    ExeDownLoadProgressBar->setValue(0);
    ExeDownLoadProgressBar->setTextVisible(false);
    ExeDownLoadProgressBar->setStyleSheet(QLatin1String(ValuesOf(host.program).progressBarStyle));
    TimeElapsedLabel = AddLabel("TimeElapsedLabel", QRect(135, 243, 357, 32), 10);
    TimeElapsedLabel->setWordWrap(true);
    DownLoadProgressLabel = AddLabel("DownLoadProgressLabel", QRect(135, 325, 260, 20), 10);
    m_pTitleLabel->raise();
    FinishFrame(QString());
    // Called here because a virtual call made while the base class is constructed would not reach
    // this override.
    Retranslate();
    PlaceOnHost();
    // The failure value crosses threads in a queued connection, which needs its type registered
    // under the name used in the signal.
    qRegisterMetaType<update::DownloadFailure>("update::DownloadFailure");
    connect(&m_worker, &QDownloadThread::OnDownloadStart, this, &QDownloadApp::OnDownloadStart);
    connect(&m_worker, &QDownloadThread::OnDownloadFailed, this, &QDownloadApp::OnDownloadFailed);
    connect(&m_worker, &QDownloadThread::OnDownloadFinish, this, &QDownloadApp::OnDownloadFinish);
    // Comes last: the labels and the bar must exist and the signals must be connected before the
    // worker can emit.
    StartInstallerDownload();
}

// The time text follows from the next tick on.
void QDownloadApp::Retranslate()
{
    // A heading blanked when no download could start or once it ended stays blank.
    const QString heading = DownLoadLabel->text();
    // An empty text means the heading was not set yet, so it is filled in. A text of spaces is the
    // mark of a blanked heading and is kept.
    if (heading.isEmpty() || !heading.trimmed().isEmpty())
        DownLoadLabel->setText(tr("Downloading Files"));
    DownLoadProgressLabel->setText(tr("Downloading under progress..."));
    TitleText()->setText(tr("Update"));
}

QDownloadApp::~QDownloadApp()
{
    // m_worker is destroyed after this body and waits for its thread there. What it emits
    // meanwhile must not reach a dialog that is half gone.
    m_worker.disconnect(this);
}

void QDownloadApp::StartInstallerDownload()
{
    const UpdateProgramValues &values = ValuesOf(m_host.program);
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(m_host.productKeyPath));
    // The value name is the language code, a slash and the program's own link name. File names are
    // appended to the result as plain text, so the stored address must bring its own trailing
    // slash.
    const QString base =
        key->Value(m_host.languageCode + QLatin1Char('/') + QLatin1String(values.baseLinkValue)).toString();
    bool numeric = false;
    const quint64 minimum = key->Value(QStringLiteral("AverageUpdateSize")).toString().trimmed().toULongLong(&numeric);
    // A missing value, text that is no number and 0 all fall back to the default, so the size
    // check stays in force.
    m_minimumSize = numeric && minimum > 0 ? minimum : kDefaultMinimumInstallerSize;

    const QString folder = DownloadFolder();
    const QUrl installerUrl(base + InstallerFileName(m_host.program), QUrl::TolerantMode);
    // A leftover of an earlier attempt goes first; the folder is the user's alone.
    bool folderReady = !folder.isEmpty() && QDir(folder).removeRecursively() && QDir().mkpath(folder);
    // Runs only if the folder was emptied and created again. Failing to restrict it to its owner
    // counts as having no folder, and no download starts.
    folderReady = folderReady
                  && QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ExeOwner);
    // The base is tested by itself because a bare file name would still parse as a valid relative
    // URL.
    if (base.isEmpty() || !installerUrl.isValid() || !folderReady) {
        // A space rather than an empty text, so that Retranslate does not bring the heading back.
        DownLoadLabel->setText(QStringLiteral(" "));
        TimeElapsedLabel->setText(QStringLiteral(" "));
        ExeDownLoadProgressBar->hide();
        // Shown once the dialog is up: nothing was downloaded.
        QTimer::singleShot(0, this, [this] { OnDownloadFailed(DownloadFailure::Partial); });
        return;
    }
    InstallerJob job;
    job.installerUrl = installerUrl.toString();
    job.signatureUrl = QUrl(base + InstallerFileName(m_host.program) + QStringLiteral(".sig"), QUrl::TolerantMode)
                           .toString();
    // OnDownloadFinish builds this path again and compares the two, so both places must form it in
    // the same way.
    job.targetPath = folder + QLatin1Char('/') + StoredInstallerName(m_host.program);
    job.minimumSize = m_minimumSize;
    job.publicKey = m_host.publicKey;
    job.extraCaCertificatesFile = m_host.extraCaCertificatesFile;
    job.stallLimitMs = m_host.stallLimitMs;
    m_worker.StartDownload(job);
}

void QDownloadApp::OnDownloadStart()
{
    m_elapsed.restart();
    ExeDownLoadProgressBar->reset();
    // The bar measures against the least size, as the real size is not known here. QProgressBar
    // takes an int, so 3221225472 bytes would become 2147483647.
    ExeDownLoadProgressBar->setMaximum(int(qMin<quint64>(m_minimumSize, INT_MAX)));
    if (!m_progressTimer) {
        m_progressTimer = new QTimer(this);
        connect(m_progressTimer, &QTimer::timeout, this, &QDownloadApp::OnTimerLoadSlot);
    }
    m_progressTimer->start(50);
}

void QDownloadApp::OnTimerLoadSlot()
{
    const qint64 bytes = m_worker.BytesReceived();
    // Beyond the maximum the bar stays full; the megabytes go on.
    ExeDownLoadProgressBar->setValue(int(qMin<qint64>(bytes, ExeDownLoadProgressBar->maximum())));
    // elapsed() is undefined on a timer that was never started, hence the 0.
    TimeElapsedLabel->setText(ProgressText(m_elapsed.isValid() ? m_elapsed.elapsed() : 0, bytes));
}

void QDownloadApp::HideProgress()
{
    // No timer exists if the download could not be started.
    if (m_progressTimer)
        m_progressTimer->stop();
    DownLoadLabel->setText(QStringLiteral("      "));
    DownLoadLabel->hide();
    TimeElapsedLabel->hide();
    ExeDownLoadProgressBar->hide();
    hide();
}

void QDownloadApp::Report(const QString &title, const QString &text)
{
    // The host's callbacks are optional. The message comes before DownloadEnded and checkEnded, so
    // listeners hear of the end after showMessage has returned.
    if (m_host.showMessage)
        m_host.showMessage(title, text);
    emit DownloadEnded();
    if (m_host.checkEnded)
        m_host.checkEnded();
}

void QDownloadApp::OnDownloadFailed(DownloadFailure failure)
{
    // Also reached without any transfer, when StartInstallerDownload found no usable address or
    // folder.
    HideProgress();
    Report(tr("Update failed"), failure == DownloadFailure::Partial ? PartialText() : UnverifiedText());
}

void QDownloadApp::OnDownloadFinish(const QString &strDownloadPath)
{
    HideProgress();
    // Only the file the worker verified, from the private folder.
    const QString expected = DownloadFolder() + QLatin1Char('/') + StoredInstallerName(m_host.program);
    // A path that differs is never opened, since the comparison comes first. If opening fails, the
    // file stays where it is and the message names its path.
    if (strDownloadPath != expected || !platform::Links().Open(QUrl::fromLocalFile(strDownloadPath))) {
        Report(QLatin1String(ValuesOf(m_host.program).displayName), NotStartedText(strDownloadPath));
        return;
    }
    if (m_host.quit)
        m_host.quit();
    else
        QCoreApplication::quit();
}

} // namespace update
