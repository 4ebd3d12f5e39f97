// The peer of the benches of hashing while scanning: The Sleuth Kit's
// tsk_recover -e of the image, then md5sum and sha256sum of every file it
// recovered.
#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// tsk_recover -e into a fresh folder, then md5sum and sha256sum of every
// file recovered; the seconds of the three and the files recovered.
inline double RunRecoverAndDigests(const QString &image, int *files)
{
    QTemporaryDir out(QFileInfo(image).absolutePath() + QStringLiteral("/recovered-XXXXXX"));
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("tsk_recover -e '%1' '%2' >/dev/null && cd '%2' && "
                                      "find . -type f -print0 | xargs -0 -r md5sum >/dev/null && "
                                      "find . -type f -print0 | xargs -0 -r sha256sum >/dev/null")
                           .arg(image, out.path())});
    const double seconds = timer.nsecsElapsed() / 1e9;
    QProcess count;
    count.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("find '%1' -type f | wc -l").arg(out.path())});
    count.waitForFinished(-1);
    *files = count.readAllStandardOutput().trimmed().toInt();
    return seconds;
}

