/*
 * Copies a list of files into one folder on a worker thread. SaveFiles stores the list and the
 * folder and starts the thread; run() opens the folder once and hands each file to CopyInto, whose
 * answer is an empty string on success and the reason otherwise. One failed file does not end the
 * run: its reason is collected and the next file is tried.
 */
#include "video_repair/engine/ThreadFileSaving.h"

#include "platform/RawDevice.h"
#include "platform/TargetFiles.h"
#include "platform/TargetNames.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

QString SystemError(int error)
{
    // strerror answers in the locale's encoding, in storage a later call may overwrite; the
    // QString is a copy of it.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies `source` into a new file `name` of `folder`; on failure the reason,
// and nothing of a half-written copy is left behind.
QString CopyInto(const QString &source, const platform::TargetFolder &folder, const QString &name)
{
    const QFileInfo info(source);
    if (!info.isFile())
        return QStringLiteral("the repaired file is missing");
    platform::RawDevice in = platform::RawDevice::Open(source);
    if (!in.IsOpen())
        return QStringLiteral("cannot be read: ") + SystemError(in.OpenError());
    int error = 0;
    platform::TargetFile out = folder.CreateNew(name, &error);
    if (!out.IsOpen()) {
        if (error == EEXIST)
            return QStringLiteral("a file of that name already exists in the destination");
        return QStringLiteral("cannot be created: ") + SystemError(error);
    }
    std::vector<char> buffer(4 << 20);
    QString failure;
    // Only a read of 0 bytes ends the copy, so a short read is harmless. With full reads, a 10 MiB
    // file is read at 0, 4 and 8 MiB (the last giving 2 MiB), then once more at its end.
    for (qint64 at = 0;;) {
        const qint64 n = in.ReadAt(at, buffer.data(), qint64(buffer.size()));
        if (n < 0) {
            failure = QStringLiteral("cannot be read: ") + SystemError(errno);
            break;
        }
        if (n == 0)
            break;
        if (!out.WriteAll(buffer.data(), n, &error)) {
            failure = QStringLiteral("cannot be written: ") + SystemError(error);
            break;
        }
        at += n;
    }
    // Closed before any removal, and checked because a write error may show only here. An earlier
    // reason is kept over this one.
    if (!out.Close(&error) && failure.isEmpty())
        failure = QStringLiteral("cannot be written: ") + SystemError(error);
    if (!failure.isEmpty())
        QFile::remove(folder.Path() + QLatin1Char('/') + name); // the copy this run created
    return failure;
}

} // namespace

ThreadFileSaving::ThreadFileSaving(QObject *parent) : QThread(parent)
{
    gVideoRepair.RepairStopRequested = false;
}

ThreadFileSaving::~ThreadFileSaving()
{
    gVideoRepair.RepairStopRequested = true;
    m_SaveCondition.wakeAll();
    wait();
}

void ThreadFileSaving::SaveFiles(const QStringList &files, const QString &destinationFolder)
{
    // Asked before locking: run() holds the mutex until its last file, so locking first would
    // block the caller for the whole copy.
    if (isRunning()) {
        gVideoRepair.RepairStopRequested = true;
        m_SaveCondition.wakeAll();
        return;
    }
    QMutexLocker lock(&m_SaveMutex);
    m_FileList = files;
    m_DestinationFolder = destinationFolder;
    qDebug().noquote() << QStringLiteral("(") + files.join(QStringLiteral(", ")) + QStringLiteral(")");
    start(QThread::LowPriority);
}

void ThreadFileSaving::run()
{
    QMutexLocker lock(&m_SaveMutex);
    int error = 0;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(m_DestinationFolder, &error);
    // Kept for the loop, so that an unopened folder is reported once for each file.
    const QString folderFailure = folder.IsOpen()
        ? QString()
        : QStringLiteral("the destination folder cannot be opened: ") + SystemError(error);
    // A copy keeps its video's name, but for what the destination cannot hold.
    const NameRule rule = NameRuleOfFolder(folder.Descriptor());
    uint saved = 0;
    QStringList failures;
    for (int i = 0; i < m_FileList.size(); ++i) {
        const QString &path = m_FileList.at(i);
        qDebug().noquote() << path;
        emit ProgressValue(uint(i));
        // Files of the same name from different folders ask for the same target: of "/a/clip.mp4"
        // and "/b/clip.mp4" the second fails, as the first copy exists by then.
        const QString failure = folderFailure.isEmpty()
            ? CopyInto(path, folder, SafeName(QFileInfo(path).fileName(), 0, rule))
            : folderFailure;
        if (failure.isEmpty())
            ++saved;
        else
            failures << path + QStringLiteral(": ") + failure;
    }
    emit SaveSummary(saved, failures);
    emit ProgressFinish();
}
