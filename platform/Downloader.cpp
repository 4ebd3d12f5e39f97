/*
 * Fetches an https link into a file with an event loop that runs inside the call, so the caller
 * blocks while Qt's signals still arrive. One routine moves each chunk from reply to target and
 * feeds the same bytes to the digest and the byte count, so the three agree. A write failure or a
 * stop request aborts the reply, which ends the loop. The outcome is then settled in one chain of
 * checks. The two digest helpers return the same lower-case hex form, so their results can be
 * compared directly.
 */
#include "platform/Downloader.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace platform {

namespace {

constexpr qint64 kWriteChunk = 1 << 20;

} // namespace

QByteArray NormalisedSha256(const QString &text)
{
    // Characters outside Latin-1 become '?' here and so fail the digit check below.
    const QByteArray digest = text.trimmed().toLatin1().toLower();
    if (digest.size() != 64)
        return {};
    for (const char c : digest) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return {};
    }
    return digest;
}

QByteArray FileSha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The device is hashed piecewise, not loaded whole. An empty file still gives 64 digits, so an
    // empty result means failure.
    if (!file.open(QIODevice::ReadOnly) || !digest.addData(&file))
        return {};
    return digest.result().toHex();
}

DownloadResult Downloader::Download(const QString &link, const QString &targetPath,
                                    const DownloadOptions &options) const
{
    DownloadResult result;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        result.error = QStringLiteral("the link is not an https address");
        return result;
    }

    QFile target(targetPath);
    // Earlier content is gone from here on: a later failure leaves an empty or partial target, so
    // callers must look at `ok`.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = QStringLiteral("%1 could not be written: %2").arg(targetPath, target.errorString());
        return result;
    }

    QNetworkRequest request(url);
    // A redirect may move to another https address, never to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(options.stallLimitMs);
    if (!options.extraCaCertificatesFile.isEmpty()) {
        const QList<QSslCertificate> extra =
            QSslCertificate::fromPath(options.extraCaCertificatesFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (extra.isEmpty()) {
            result.error = QStringLiteral("the certificate file %1 holds no certificate").arg(options.extraCaCertificatesFile);
            return result;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }

    QNetworkAccessManager manager;
    // Declared after the manager so that it is destroyed first; the manager would otherwise delete
    // the reply as its child.
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QString writeError;
    QEventLoop loop;
    const auto drain = [&] {
        while (writeError.isEmpty() && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kWriteChunk);
            if (chunk.isEmpty())
                break;
            if (target.write(chunk) != chunk.size()) {
                writeError = QStringLiteral("%1 could not be written: %2").arg(targetPath, target.errorString());
                reply->abort();
                break;
            }
            digest.addData(chunk);
            result.bytes += chunk.size();
            if (options.progress)
                options.progress(result.bytes);
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QString certificateError;
    // The errors are only recorded, not ignored, so the handshake still fails; the first one gives
    // the clause reported below.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        if (!errors.isEmpty() && certificateError.isEmpty())
            certificateError = errors.first().errorString();
    });
    QTimer stopPoll;
    if (options.stopRequested) {
        QObject::connect(&stopPoll, &QTimer::timeout, &loop, [&] {
            if (options.stopRequested()) {
                result.stopped = true;
                reply->abort();
            }
        });
        stopPoll.start(100);
    }
    // A quit sent before exec() would be lost and the loop would then wait forever.
    if (!reply->isFinished())
        loop.exec();
    stopPoll.stop();
    // Bytes may still be buffered when the reply finishes; without this the file and digest could
    // lack their tail.
    if (!result.stopped && writeError.isEmpty())
        drain();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Writes are buffered, so a full disk may show only here.
    if (!target.flush() && writeError.isEmpty())
        writeError = QStringLiteral("%1 could not be written: %2").arg(targetPath, target.errorString());
    target.close();
    result.sha256Hex = digest.result().toHex();

    // Order matters: abort() also sets a reply error, so a stop or write failure must be tested
    // before it. Likewise a 404 sets both status and error, and testing the status first yields
    // "the server answered 404 Not Found".
    if (result.stopped) {
        result.error = QStringLiteral("the download was stopped");
    } else if (!writeError.isEmpty()) {
        result.error = writeError;
    } else if (reply->error() == QNetworkReply::InsecureRedirectError) {
        result.error = QStringLiteral("the server redirected to an address that is not https");
    } else if (!certificateError.isEmpty()) {
        result.error = QStringLiteral("the server's certificate is not trusted (%1)").arg(certificateError);
    } else if (status != 0 && (status < 200 || status > 299)) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.error = QStringLiteral("the server answered %1 %2").arg(status).arg(reason).trimmed();
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (status == 0) {
        result.error = QStringLiteral("the server sent no answer");
    } else {
        result.ok = true;
    }
    return result;
}

} // namespace platform
