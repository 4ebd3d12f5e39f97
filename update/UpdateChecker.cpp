/*
 * Fetches a small version file over HTTPS, compares it with the installed version and either opens
 * the update notice or ends quietly. The check starts in the constructor and runs on the event
 * loop; reply data, the reply's end and a deadline drive it. A null m_reply means that no request
 * is open, and the handlers rely on this to ignore late signals. Failures go through Fail, and the
 * results are kept in one record shared by the whole process.
 */
#include "update/UpdateChecker.h"

#include "update/UpdateNotice.h"
#include "update/VersionFile.h"

#include "platform/SettingsStore.h"
#include "platform/Platform.h"
#include "platform/SuiteBuild.h"

#include <QNetworkAccessManager>
#include <QNetworkConfigurationManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

namespace update {

UpdateCheckResult &LastCheckResult()
{
    // Created on the first call and kept until the program ends, so a later check starts from the
    // values of the one before.
    static UpdateCheckResult result;
    return result;
}

// Qt marks the configuration manager deprecated without a replacement in Qt 5.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool SystemNetworkUp()
{
    QNetworkConfigurationManager manager;
    // One matching bit is enough: a configuration that is merely defined counts as up, even if it
    // is not active.
    if (manager.defaultConfiguration().state() & (QNetworkConfiguration::Defined | QNetworkConfiguration::Discovered))
        return true;
    return manager.isOnline();
}
QT_WARNING_POP

QString QCheckUpdate::NothingNewerText()
{
    return tr("No update available.");
}

QString QCheckUpdate::UnreachableText()
{
    return tr("The update server could not be reached. Check the network connection and try again.");
}

QCheckUpdate::QCheckUpdate(const UpdateHost &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("CheckUpdate"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    setFixedSize(322, 100);
    setWindowTitle(QLatin1String(ValuesOf(host.program).displayName));
    hide();
    // The check can end inside this call, for example when no address is set. The host's callbacks
    // then run before the constructor returns, and the signals go out before a caller can connect.
    Start();
}

QCheckUpdate::~QCheckUpdate()
{
    if (m_reply) {
        // abort() emits finished at once, so the reply is disconnected first to keep
        // OnReplyFinished from running during destruction.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void QCheckUpdate::Start()
{
    const UpdateProgramValues &values = ValuesOf(m_host.program);
    const std::unique_ptr<platform::SettingsStore> key =
        platform::Settings().Open(platform::SettingsLocationForRegistryPath(m_host.productKeyPath));
    const QString base =
        key->Value(m_host.languageCode + QLatin1Char('/') + QLatin1String(values.baseLinkValue)).toString();
    if (base.isEmpty()) {
        Fail(QStringLiteral("no update address is set"));
        return;
    }
    const QUrl url(base + VersionFileName(m_host.program), QUrl::TolerantMode);
    // The scheme is checked here because the redirect policy below governs redirects, not the
    // first address.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        Fail(QStringLiteral("the update address is not an https address"));
        return;
    }
    // Asked only when there is somewhere to go.
    if (values.checksNetwork && !(m_host.networkUp ? m_host.networkUp() : SystemNetworkUp())) {
        Fail(QStringLiteral("the network is not available"));
        return;
    }

    QNetworkRequest request(url);
    // A redirect may move to another https address, never to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    if (!m_host.extraCaCertificatesFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Added to the default certificates, not put in their place, so servers the system already
        // accepts keep working.
        tls.addCaCertificates(QSslCertificate::fromPath(m_host.extraCaCertificatesFile, QSsl::Pem,
                                                        QSslCertificate::PatternSyntax::FixedString));
        request.setSslConfiguration(tls);
    }
    m_network = new QNetworkAccessManager(this);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &QCheckUpdate::OnReplyData);
    connect(m_reply, &QNetworkReply::finished, this, &QCheckUpdate::OnReplyFinished);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            Fail(QStringLiteral("the update server did not answer in time"));
    });
    // Limits the whole exchange: arriving data does not restart it, so a server that trickles
    // bytes runs into it too.
    m_deadline->start(m_host.checkTimeoutMs);
}

void QCheckUpdate::OnReplyData()
{
    if (!m_reply)
        return;
    // Reads at most one byte past the limit, which is enough to tell that the file is too large.
    // With 10 bytes left to the limit, 11 are asked for. Fail then clears m_reply, so the count
    // cannot turn negative in a later call.
    m_body += m_reply->read(kVersionFileLimit + 1 - m_body.size());
    if (m_body.size() > kVersionFileLimit)
        Fail(QStringLiteral("the version file is larger than %1 bytes").arg(kVersionFileLimit));
}

void QCheckUpdate::OnReplyFinished()
{
    if (!m_reply)
        return;
    // Takes in what is still buffered. This may exceed the limit and end the check, so m_reply is
    // tested again afterwards.
    OnReplyData();
    if (!m_reply)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only 200 counts as an answer; a 204 fails although Qt reports no error for it. Status 0
    // means no HTTP answer came, and Qt's own error text is used instead.
    if (m_reply->error() != QNetworkReply::NoError || status != 200) {
        Fail(status != 0 ? QStringLiteral("the update server answered %1").arg(status) : m_reply->errorString());
        return;
    }
    QNetworkReply *reply = m_reply;
    // Cleared before evaluation, so the deadline and the destructor leave the finished reply
    // alone. It is deleted later because this slot runs inside its signal.
    m_reply = nullptr;
    reply->deleteLater();
    m_deadline->stop();
    Evaluate(m_body);
}

void QCheckUpdate::Fail(const QString &reason)
{
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        // Cleared before abort(), which emits finished synchronously; a handler entered from there
        // finds no open request and returns.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // There is no deadline yet when Start fails before sending the request.
    if (m_deadline)
        m_deadline->stop();
    m_failure = reason;
    EndWithoutNotice(CheckOutcome::Failed);
}

void QCheckUpdate::Evaluate(const QByteArray &file)
{
    const UpdateProgramValues &values = ValuesOf(m_host.program);
    QString installed = QLatin1String(platform::SuiteVersion());
    // A program with a version value of its own is compared by what the settings store holds, the
    // others by the suite's version.
    if (values.versionValue) {
        installed = platform::Settings()
                        .Open(platform::SettingsLocationForRegistryPath(m_host.productKeyPath))
                        ->Value(QLatin1String(values.versionValue))
                        .toString();
    }
    const VersionFileVerdict verdict = EvaluateVersionFile(file, installed);
    UpdateCheckResult &result = LastCheckResult();
    // A file of 3 bytes or fewer leaves the flags of an earlier check in place, and empty versions
    // below do not overwrite known ones. The decision further down uses this file's verdict, not
    // the shared record.
    if (file.size() > 3) {
        result.MajorReleaseFound = verdict.majorReleaseFound;
        result.MinorUpdateFound = verdict.minorUpdateFound;
    }
    if (!verdict.latestUpdateVersion.isEmpty())
        result.LatestUpdateVersion = verdict.latestUpdateVersion;
    if (!verdict.latestMajorVersion.isEmpty())
        result.LatestMajorVersion = verdict.latestMajorVersion;
    if (!verdict.majorReleaseFound && !verdict.minorUpdateFound) {
        EndWithoutNotice(CheckOutcome::NothingNewer);
        return;
    }
    result.NoticeShown = true;
    m_outcome = CheckOutcome::UpdateFound;
    // The notice is a child of this hidden dialog, which must therefore live as long as the notice
    // does. checkEnded is not called on this path.
    m_notice = new QShowUpdate(m_host, this);
    m_notice->show();
    emit CheckFinished();
}

void QCheckUpdate::EndWithoutNotice(CheckOutcome outcome)
{
    // Stored before the signals go out, so that slots already see the final state.
    m_outcome = outcome;
    LastCheckResult().NoticeShown = false;
    hide();
    const UpdateProgramValues &values = ValuesOf(m_host.program);
    emit NoUpdates();
    emit CheckFinished();
    // The main program stays silent; the others answer a user's check.
    if (!values.mainProgram && m_host.askedByUser && m_host.showMessage)
        m_host.showMessage(QLatin1String(values.displayName),
                           outcome == CheckOutcome::Failed ? UnreachableText() : NothingNewerText());
    // Called last, after the signals and any message. The exact reason stays in m_failure; the
    // user sees a general text.
    if (m_host.checkEnded)
        m_host.checkEnded();
}

} // namespace update
