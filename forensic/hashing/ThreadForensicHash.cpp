/*
 * Hashes the listed files and folders on a worker thread and reports through signals.
 * StartHashing() stores the paths and starts run(), which copies the paths and the algorithm
 * choice, then lets RunHashing() walk them and HashFile() read one file at a time. run() holds
 * m_lock from start to end, so the paths and the opener cannot change under it. A stop request is
 * a global flag, polled between files and between chunks, and cleared when the run ends.
 */
#include "forensic/hashing/ThreadForensicHash.h"

#include "core/FileHashing.h"
#include "core/GlobalApp.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <sys/stat.h>

namespace {

std::unique_ptr<QIODevice> OpenForReading(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return nullptr;
    return file;
}

// A regular file itself, not a link, FIFO, socket or device node: what a
// folder walk hashes (a FIFO would hold the worker forever, /dev/zero never
// ends).
bool IsPlainFile(const QString &path)
{
    struct stat st {};
    // lstat looks at the link itself where stat would follow it, so a link to a regular file fails
    // the test. A path that cannot be examined fails it too.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

ThreadForensicHash::ThreadForensicHash(QObject *parent) : QThread(parent), m_opener(OpenForReading) {}

ThreadForensicHash::~ThreadForensicHash()
{
    wait();
}

// Blocks while a run is under way, because run() holds the lock. An empty function brings back the
// default opener.
void ThreadForensicHash::SetFileOpener(FileOpener opener)
{
    QMutexLocker locker(&m_lock);
    m_opener = opener ? std::move(opener) : FileOpener(OpenForReading);
}

// The wait comes first because QThread::start() does nothing on a thread that is still running.
// The new thread then blocks on m_lock until this method returns, so it sees the new paths.
void ThreadForensicHash::StartHashing(const QStringList &paths)
{
    // A run under way keeps its list; the new one starts after it.
    if (isRunning())
        wait();
    QMutexLocker locker(&m_lock);
    m_paths = paths;
    start(QThread::LowPriority);
}

bool ThreadForensicHash::StopAsked() const { return gApp.ScanStopRequested.load() != 0; }

void ThreadForensicHash::run()
{
    QMutexLocker locker(&m_lock);
    gApp.WorkerBusy = 1;
    // The run keeps the choice it started with: a change in the settings
    // meanwhile reaches the next run.
    const QList<quint8> codes = gApp.HashAlgorithmList;
    const QStringList paths = m_paths;
    if (!StopAsked())
        RunHashing(paths, codes);
    // Taken before the flag is cleared, and the flags are cleared before the signal, so the
    // receiver finds the worker idle and no old stop request left.
    const bool aborted = StopAsked();
    gApp.WorkerBusy = 0;
    gApp.ScanStopRequested = 0;
    emit OnHashSuccessResult(aborted);
}

void ThreadForensicHash::RunHashing(const QStringList &paths, const QList<quint8> &codes)
{
    // Decremented before each use, so the first file gets -3.
    m_fileNumber = -2;
    QByteArray chunk(int(kChunkBytes), '\0');
    emit OnMaxProgressForHash(ulong(paths.size()));
    for (int i = 0; i < paths.size() && !StopAsked(); ++i) {
        const QString &path = paths.at(i);
        emit OnHashProgressInfo(path);
        const QFileInfo info(path);
        // QFileInfo follows links, so a listed link to a file is hashed, unlike a link met in the
        // folder walk below.
        if (info.isFile()) {
            if (StopAsked())
                return;
            --m_fileNumber;
            HashFile(path, codes, chunk);
        } else if (info.isDir()) {
            // Links to folders are not descended into, as FollowSymlinks is not set. The folders
            // themselves are returned too and are dropped by IsPlainFile().
            QDirIterator walk(path, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                              QDirIterator::Subdirectories);
            while (walk.hasNext()) {
                const QString found = walk.next();
                if (StopAsked())
                    break;
                if (!IsPlainFile(found))
                    continue;
                emit OnHashProgressInfo(found);
                --m_fileNumber;
                if (!HashFile(found, codes, chunk))
                    break;
            }
        }
        emit OnHashProgressValue(ulong(i));
    }
}

bool ThreadForensicHash::HashFile(const QString &path, const QList<quint8> &codes, QByteArray &chunk)
{
    // The step through quint32 keeps the number at 32 bits where ulong has 64: -3 becomes
    // 4294967293 and is not sign-extended.
    const ulong number = ulong(quint32(m_fileNumber));
    FileHasher hasher(codes);
    if (!hasher.HasAlgorithms())
        return true;
    // The size is fixed before reading, so bytes appended later are not hashed. An empty file
    // skips the loop and gets the digest of no data.
    const qint64 size = QFileInfo(path).size();
    std::unique_ptr<QIODevice> device = m_opener(path);
    if (!device) {
        emit OnFileUnreadable(path, number, tr("The file could not be opened for reading."));
        return true;
    }
    qint64 done = 0;
    while (done < size) {
        if (StopAsked())
            return false;
        // A file of 10 MiB is asked for as 4, 4 and 2 MiB. A shorter read is accepted, and the
        // loop asks again for what is left.
        const qint64 want = qMin(size - done, kChunkBytes);
        const qint64 got = device->read(chunk.data(), want);
        if (got <= 0) {
            emit OnFileUnreadable(path, number,
                                  got < 0 ? tr("Reading the file failed at byte %1.").arg(done)
                                          : tr("The file ended at byte %1 of %2.").arg(done).arg(size));
            return true;
        }
        hasher.Add(chunk.constData(), size_t(got));
        done += got;
    }
    // A stop during the last chunk also withholds the values, so a stopped file reports none.
    if (StopAsked())
        return false;
    const std::vector<FileDigest> digests = hasher.Finish();
    // The index sent is the algorithm's position in the choice, which tells the receiver which
    // value this is.
    for (const FileDigest &digest : digests)
        emit OnAddingHashValueToItem(path, QString::fromLatin1(digest.hex), uint(digest.code),
                                     codes.indexOf(digest.code), number);
    return true;
}
