// What the recovery-drive tests share: a local HTTPS server with a
// self-signed certificate made by openssl, writable loop devices that are
// always detached again, the media folder of tests/fixtures, a made-up
// sysfs entry that shows a loop device as a USB stick, and a digest of an
// image that reads only its written parts.
#pragma once

#include "FakeSysfs.h"
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace bootmedia {

inline bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

// Waits for a test server's "port N" line in its output (gathered in
// `output`); 0 when the server ended first.
inline int WaitForPortLine(QProcess &server, QByteArray &output)
{
    static const QRegularExpression line(QStringLiteral("port (\\d+)"));
    for (;;) {
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
        if (match.hasMatch())
            return match.captured(1).toInt();
        if (!server.waitForReadyRead(-1))
            return 0;
        output += server.readAll();
    }
}

// tests/support/https_test_server.py on 127.0.0.1, on a port it picks,
// serving a folder of its own with the certificate openssl made.
class HttpsServer
{
public:
    HttpsServer()
    {
        const QString key = m_dir.filePath(QStringLiteral("key.pem"));
        int code = -1;
        QString error;
        RunProgram(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), CaFile(),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                   &code, &error);
        if (code != 0)
            return;
        QDir().mkpath(Folder());
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral("-u"), SourceDir() + QStringLiteral("/tests/support/https_test_server.py"),
                                Folder(), CaFile(), key});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~HttpsServer()
    {
        m_process.kill();
        m_process.waitForFinished(-1);
    }
    HttpsServer(const HttpsServer &) = delete;
    HttpsServer &operator=(const HttpsServer &) = delete;

    // Waits for the line that names the port; 0 when the server ended first.
    int Port()
    {
        if (m_port == 0)
            m_port = WaitForPortLine(m_process, m_output);
        return m_port;
    }
    QString Link(const QString &name) { return QStringLiteral("https://127.0.0.1:%1/%2").arg(Port()).arg(name); }
    // The certificate, which is its own authority.
    QString CaFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    // The served folder.
    QString Folder() const { return m_dir.filePath(QStringLiteral("www")); }

    // A sparse file of `bytes` zeros (but for a mark at its start) served as `name`.
    bool Serve(const QString &name, qint64 bytes)
    {
        QFile file(Folder() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            return false;
        return bytes < 8 || file.write(name.toLatin1().left(8).leftJustified(8, '.')) == 8;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
};

// A writable loop device over an image file, detached when the object goes
// (also when a test fails half-way). Node() is empty when none could be
// attached.
class WritableLoop
{
public:
    // On the first free loop device, or on `at` (empty when it is taken).
    explicit WritableLoop(const QString &image, const QString &at = QString())
    {
        int code = -1;
        const QString node =
            RunProgram(QStringLiteral("losetup"),
                       at.isEmpty() ? QStringList{QStringLiteral("--show"), QStringLiteral("-f"), image}
                                    : QStringList{at, image},
                       &code)
                .trimmed();
        if (code == 0)
            m_node = at.isEmpty() ? node : at;
    }
    ~WritableLoop() { Detach(); }
    WritableLoop(const WritableLoop &) = delete;
    WritableLoop &operator=(const WritableLoop &) = delete;

    const QString &Node() const { return m_node; }
    QString Name() const { return QFileInfo(m_node).fileName(); }
    // The partitions parted told the kernel of go first: without partition
    // scanning they would outlive the detach and show on the next user of
    // the loop device.
    void Detach()
    {
        if (m_node.isEmpty())
            return;
        QProcess partx;
        partx.start(QStringLiteral("partx"), {QStringLiteral("-d"), m_node});
        partx.waitForFinished(-1);
        QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_node});
        m_node.clear();
    }

private:
    QString m_node;
};

// "major:minor" of a device node; empty when it is not one.
inline QString DeviceNumber(const QString &node)
{
    struct stat st {};
    if (::stat(QFile::encodeName(node).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return {};
    return QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
}

// The loop device as a removable disk behind USB in a made-up sysfs tree,
// with its own device number, so that only the USB and removable marks
// are invented. Returns the disk's folder.
inline QString AddLoopAsStick(fakes::FakeSysfs &sys, const QString &node, qint64 bytes,
                              const QString &serial = QStringLiteral("4C530001230518114325"), bool usb = true,
                              bool removable = true)
{
    fakes::FakeDisk disk(QFileInfo(node).fileName(), usb, removable);
    disk.serial = serial;
    disk.sectors = bytes / 512;
    const QString dir = sys.AddDisk(disk);
    QFile number(dir + QStringLiteral("/dev"));
    if (number.open(QIODevice::WriteOnly))
        number.write(DeviceNumber(node).toLatin1() + '\n');
    const QStringList parts = DeviceNumber(node).split(QLatin1Char(':'));
    if (parts.size() == 2)
        sys.AddNumberLink(dir, parts[0].toInt(), parts[1].toInt());
    return dir;
}

// SHA-256 over the size and every written stretch (offset and bytes) of a
// sparse image: unchanged exactly when nothing was written, without reading
// gigabytes of holes.
inline QByteArray SparseDigest(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    hash.addData(QByteArray::number(qint64(size)));
    QByteArray buffer(1 << 20, '\0');
    off_t data = ::lseek(fd, 0, SEEK_DATA);
    while (data >= 0 && data < size) {
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        hash.addData(QByteArray::number(qint64(data)));
        for (off_t at = data; at < hole;) {
            const ssize_t got = ::pread(fd, buffer.data(), size_t(std::min<off_t>(buffer.size(), hole - at)), at);
            if (got <= 0)
                break;
            hash.addData(buffer.constData(), int(got));
            at += got;
        }
        data = ::lseek(fd, hole, SEEK_DATA);
    }
    ::close(fd);
    return hash.result().toHex();
}

// The media folder of tests/fixtures/make_boot_media.sh in `dir`, with a
// small boot image and boot manager of its own. Empty with `why` set when
// it cannot be made (`notHere` when GRUB's tools are missing).
inline QString MakeMediaFolder(const QString &dir, QString *why, bool *notHere)
{
    QProcess script;
    script.start(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_boot_media.sh")), dir});
    script.waitForFinished(-1);
    *notHere = script.exitCode() == 77;
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        *why = QString::fromLocal8Bit(script.readAllStandardError());
        return {};
    }
    return dir;
}

} // namespace bootmedia
