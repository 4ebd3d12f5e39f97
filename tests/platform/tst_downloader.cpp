// Downloads from a local HTTPS server whose self-signed certificate is
// handed over as an extra authority: the whole file and its digest, a
// server the system does not trust, a 404, plain http links and redirects
// to them, a redirect that stays on https, a link that is no address, a
// stop while a server never answers, and digests as settings write them.
#include "platform/Downloader.h"

#include "BootMediaFixtures.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QtTest>

class TestDownloader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void download_data();
    void download();
    void stopEndsHangingDownload();
    void normalisedDigest_data();
    void normalisedDigest();

private:
    std::unique_ptr<bootmedia::HttpsServer> m_server;
    QTemporaryDir m_dir;
};

void TestDownloader::initTestCase()
{
    m_server = std::make_unique<bootmedia::HttpsServer>();
    QVERIFY2(m_server->Port() > 0, "the local https server did not start");
    QVERIFY(m_server->Serve(QStringLiteral("boot.bin"), 3 * 1024 * 1024 + 17));
}

void TestDownloader::download_data()
{
    QTest::addColumn<QString>("link");     // "@" stands for https://127.0.0.1:port, "#" for the port
    QTest::addColumn<bool>("trustServer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");    // part of the error

    QTest::newRow("whole file") << "@/boot.bin" << true << true << "";
    QTest::newRow("redirect to https") << "@/to-https/boot.bin" << true << true << "";
    QTest::newRow("server not trusted") << "@/boot.bin" << false << false << "the server's certificate is not trusted";
    QTest::newRow("404") << "@/missing.bin" << true << false << "the server answered 404";
    QTest::newRow("plain http link") << "http://127.0.0.1:#/boot.bin" << true << false << "not an https address";
    QTest::newRow("redirect to plain http") << "@/to-http/boot.bin" << true << false << "not https";
    QTest::newRow("not an address") << "boot.bin" << true << false << "not an https address";
    QTest::newRow("file link") << "file:///etc/passwd" << true << false << "not an https address";
}

void TestDownloader::download()
{
    QFETCH(QString, link);
    QFETCH(bool, trustServer);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    link.replace(QLatin1Char('@'), QStringLiteral("https://127.0.0.1:%1").arg(m_server->Port()));
    link.replace(QLatin1Char('#'), QString::number(m_server->Port()));
    platform::DownloadOptions options;
    if (trustServer)
        options.extraCaCertificatesFile = m_server->CaFile();
    const QString target = m_dir.filePath(QStringLiteral("got.bin"));
    QFile::remove(target);

    const platform::DownloadResult result = platform::Downloader().Download(link, target, options);
    QCOMPARE(result.ok, ok);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    if (!ok)
        return;
    QVERIFY(result.error.isEmpty());
    QFile got(target);
    QFile sent(m_server->Folder() + QStringLiteral("/boot.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly) && sent.open(QIODevice::ReadOnly));
    const QByteArray bytes = sent.readAll();
    QCOMPARE(result.bytes, qint64(bytes.size()));
    QVERIFY(got.readAll() == bytes);
    QCOMPARE(result.sha256Hex, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void TestDownloader::stopEndsHangingDownload()
{
    // A listener that never answers: the kernel takes the connection, and
    // the TLS handshake waits for ever.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    platform::DownloadOptions options;
    int asked = 0;
    // The stop comes after the transfer has begun to wait for the server.
    options.stopRequested = [&asked] { return ++asked >= 3; };
    const platform::DownloadResult result = platform::Downloader().Download(
        QStringLiteral("https://127.0.0.1:%1/boot.bin").arg(silent.serverPort()), m_dir.filePath(QStringLiteral("stopped.bin")),
        options);
    QVERIFY2(result.stopped, qPrintable(result.error));
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("the download was stopped"));
    QCOMPARE(result.bytes, qint64(0));
    QCOMPARE(asked, 3);
}

void TestDownloader::normalisedDigest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("digest");
    const QByteArray digest = QByteArray("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    QTest::newRow("lower case") << QString::fromLatin1(digest) << digest;
    QTest::newRow("upper case, blanks") << QStringLiteral("  ") + QString::fromLatin1(digest.toUpper()) + QStringLiteral("\n")
                                        << digest;
    QTest::newRow("one digit short") << QString::fromLatin1(digest.left(63)) << QByteArray();
    QTest::newRow("not hexadecimal") << QString::fromLatin1(digest.left(63)) + QLatin1Char('g') << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestDownloader::normalisedDigest()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, digest);
    QCOMPARE(platform::NormalisedSha256(text), digest);
}

QTEST_GUILESS_MAIN(TestDownloader)
#include "tst_downloader.moc"
