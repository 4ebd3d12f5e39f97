#include "raid_vm/engine/FindVMThread.h"

#include "core/GlobalApp.h"
#include "platform/FolderLocation.h"
#include "raid_vm/engine/VmImageType.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QVector>

#include <memory>

FindVMThread::FindVMThread(QObject *parent) : QThread(parent) {}

FindVMThread::~FindVMThread()
{
    wait();
}

void FindVMThread::StartSearch(const QString &folder)
{
    // A run that has reported its end may still be leaving run().
    if (isRunning() && !gApp.WorkerBusy)
        wait();
    {
        QMutexLocker lock(&m_mutex);
        m_folder = folder;
    }
    if (!isRunning())
        start(QThread::LowPriority);
}

void FindVMThread::SetSkippedMounts(const QStringList &mountPoints)
{
    QMutexLocker lock(&m_mutex);
    m_skippedMounts = mountPoints;
    m_skipListGiven = true;
}

void FindVMThread::run()
{
    QMutexLocker lock(&m_mutex);
    gApp.WorkerBusy = 1;
    if (!gApp.ScanStopRequested) {
        emit ProcessStart();
        SearchFolder(m_folder);
    }
    emit ProcessFinish(gApp.ScanStopRequested != 0);
    gApp.WorkerBusy = 0;
    gApp.ScanStopRequested = 0;
}

void FindVMThread::SearchFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    // The pseudo mounts below the folder, in the form the walk writes its
    // paths (the folder as given, then the rest), whatever links the given
    // folder went through.
    const QStringList mounts = m_skipListGiven ? m_skippedMounts : platform::PseudoFileSystemMounts();
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical == QLatin1String("/"))
        canonical.clear();
    QString base = QDir::cleanPath(folder);
    if (base == QLatin1String("/"))
        base.clear();
    QSet<QString> skipped;
    for (const QString &mount : mounts) {
        if (mount.startsWith(canonical + QLatin1Char('/')))
            skipped.insert(base + mount.mid(canonical.size()));
    }

    // Depth first, each folder entered right after it is reported, as one
    // recursive iterator walks; a stack of one iterator per open folder so
    // that links and pseudo mounts can be left out.
    const QDir::Filters filters = QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot;
    std::vector<std::unique_ptr<QDirIterator>> open;
    open.push_back(std::make_unique<QDirIterator>(folder, filters));
    while (!open.empty()) {
        QDirIterator &it = *open.back();
        if (!it.hasNext()) {
            open.pop_back();
            continue;
        }
        const QString path = it.next();
        if (gApp.ScanStopRequested)
            return;
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            emit SearchFilePath(path);
            if (!info.isSymLink() && (skipped.isEmpty() || !skipped.contains(QDir::cleanPath(path))))
                open.push_back(std::make_unique<QDirIterator>(path, filters));
            continue;
        }
        if (VmImageTypeOfName(it.fileName()) != VmImageUnknown)
            emit FoundVMImagePath(path);
    }
}
