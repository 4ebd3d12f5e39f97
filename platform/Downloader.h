// Fetches one file over HTTPS into a file, in the calling thread: https
// links only, redirects only to https, a limit on how long the transfer may
// stand still, a stop check, and the size and SHA-256 digest of what
// arrived. A link never goes through a command interpreter.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace platform {

struct DownloadOptions
{
    // PEM file of further certificate authorities to trust besides the
    // system's (tests hand their own here); empty: the system's only.
    QString extraCaCertificatesFile;
    // The transfer is given up when no byte arrives for this long.
    int stallLimitMs = 120000;
    // Polled every 100 ms; true aborts the transfer.
    std::function<bool()> stopRequested;
    // Told the bytes written so far after each chunk, in the calling thread.
    std::function<void(qint64 bytes)> progress;
};

struct DownloadResult
{
    bool ok = false;       // the server sent the whole file and it was written
    bool stopped = false;  // the stop check ended it
    qint64 bytes = 0;      // bytes written to the target
    QByteArray sha256Hex;  // lower-case digest of those bytes
    QString error;         // why it failed, as a clause ("the server answered 404 Not Found")
};

class Downloader
{
public:
    // Writes the body of `link` to `targetPath` (created or replaced). Only
    // an https link is fetched; anything else fails at once without a
    // connection.
    DownloadResult Download(const QString &link, const QString &targetPath, const DownloadOptions &options) const;
};

// A digest as settings hold it (hexadecimal, any case, blanks around) in
// the lower-case form DownloadResult gives; empty when it is not 64 hex
// digits.
QByteArray NormalisedSha256(const QString &text);

// The lower-case SHA-256 digest of a file's bytes; empty when it cannot be read.
QByteArray FileSha256(const QString &path);

} // namespace platform
