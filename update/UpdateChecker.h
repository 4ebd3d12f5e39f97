// The update check: fetches the program's version file from the update
// base location of the product key (https only, in the background, with a
// time limit and a size limit), compares it with the installed version
// and opens the update notice when something is newer. The GUI thread never
// waits on the network. The checker is a hidden dialog that lives on below
// its parent.
#pragma once

#include "update/UpdateHost.h"

#include <QDialog>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace update {

class QShowUpdate;

// What the last check found; read by the notice. GUI thread only.
struct UpdateCheckResult
{
    bool MajorReleaseFound = false;
    bool MinorUpdateFound = false;
    bool NoticeShown = false;
    QString LatestUpdateVersion;
    QString LatestMajorVersion;
};
UpdateCheckResult &LastCheckResult();

// The version file's answer is read into memory up to this size.
inline constexpr qint64 kVersionFileLimit = 64 * 1024;

enum class CheckOutcome { Running, UpdateFound, NothingNewer, Failed };

class QCheckUpdate : public QDialog
{
    Q_OBJECT
public:
    // Starts the check and returns at once.
    QCheckUpdate(const UpdateHost &host, QWidget *parent);
    ~QCheckUpdate() override;

    CheckOutcome Outcome() const { return m_outcome; }
    const UpdateHost &Host() const { return m_host; }
    // Why the check failed, as a clause; empty otherwise.
    const QString &FailureReason() const { return m_failure; }
    QShowUpdate *Notice() const { return m_notice; }

    // The texts of the other programs' answers to a user's check.
    static QString NothingNewerText();
    static QString UnreachableText();

signals:
    // The check ended without a notice.
    void NoUpdates();
    void CheckFinished();

private:
    void Start();
    void OnReplyData();
    void OnReplyFinished();
    void Fail(const QString &reason);
    void Evaluate(const QByteArray &file);
    void EndWithoutNotice(CheckOutcome outcome);

    UpdateHost m_host;
    CheckOutcome m_outcome = CheckOutcome::Running;
    QString m_failure;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_deadline = nullptr;
    QByteArray m_body;
    QShowUpdate *m_notice = nullptr;
};

} // namespace update
