#include "bootable/InternetCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

bool InternetConnectionPresent(const QUrl &url, int limitMs)
{
    if (!url.isValid() || url.isLocalFile())
        return false;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // A site that moves plain HTTP to HTTPS still counts.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(limitMs);
    if (!reply->isFinished() && reply->bytesAvailable() == 0)
        loop.exec();

    const bool present = reply->bytesAvailable() > 0;
    reply->disconnect(&loop);
    reply->abort();
    return present;
}
