// The installer download: a worker fetches the installer and its signature
// over HTTPS into the program's private folder <cache>/update (0700,
// emptied first), drops a download shorter than "AverageUpdateSize" and
// one whose Ed25519 signature does not match the key it was given; the
// dialog shows the bytes received and the time, and hands only the
// verified file to the desktop's package installer, then ends the program.
#pragma once

#include "update/UpdateDialog.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <atomic>

class QProgressBar;
class QTimer;

namespace update {

// One download job: the addresses, where the installer goes, the size
// below which it is incomplete and the key its signature must match.
struct InstallerJob
{
    QString installerUrl;
    QString signatureUrl;
    QString targetPath; // the signature goes beside it, with ".sig" added
    quint64 minimumSize = kDefaultMinimumInstallerSize;
    QByteArray publicKey;
    QString extraCaCertificatesFile;
    int stallLimitMs = 60000;
};

enum class DownloadFailure { Partial, Unverified };

class QDownloadThread : public QThread
{
    Q_OBJECT
public:
    ~QDownloadThread() override;
    void StartDownload(const InstallerJob &job);
    // Bytes of the installer received so far; any thread.
    qint64 BytesReceived() const { return m_received.load(); }
    // Ends a running transfer soon; any thread.
    void RequestStop() { m_stop.store(true); }

signals:
    void OnDownloadStart();
    void OnDownloadFailed(update::DownloadFailure failure);
    void OnDownloadFinish(const QString &strDownloadPath);

protected:
    void run() override;

private:
    QMutex m_jobLock;
    InstallerJob m_job;
    std::atomic<qint64> m_received{0};
    std::atomic<bool> m_stop{false};
};

class QDownloadApp : public UpdateDialog
{
    Q_OBJECT
public:
    QDownloadApp(const UpdateHost &host, QWidget *parent);
    ~QDownloadApp() override;

    // <cache>/update.
    static QString DownloadFolder();
    // "Time Elapsed: N sec (x.xx MB copied) ".
    static QString ProgressText(qint64 elapsedMs, qint64 bytes);
    static QString PartialText();
    static QString UnverifiedText();
    static QString NotStartedText(const QString &path);

    QDownloadThread &Worker() { return m_worker; }
    quint64 MinimumSize() const { return m_minimumSize; }

    QLabel *label = nullptr;
    QLabel *DownLoadLabel = nullptr;
    QProgressBar *ExeDownLoadProgressBar = nullptr;
    QLabel *TimeElapsedLabel = nullptr;
    QLabel *DownLoadProgressLabel = nullptr;

signals:
    // The download ended without starting the installer.
    void DownloadEnded();

public slots:
    void OnDownloadStart();
    void OnDownloadFailed(update::DownloadFailure failure);
    void OnDownloadFinish(const QString &strDownloadPath);
    void OnTimerLoadSlot();

private:
    void Retranslate() override;
    void StartInstallerDownload();
    void HideProgress();
    void Report(const QString &title, const QString &text);

    QElapsedTimer m_elapsed;
    QTimer *m_progressTimer = nullptr;
    QDownloadThread m_worker;
    quint64 m_minimumSize = kDefaultMinimumInstallerSize;
};

} // namespace update

Q_DECLARE_METATYPE(update::DownloadFailure)
