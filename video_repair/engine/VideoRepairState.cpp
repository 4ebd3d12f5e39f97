/*
 * Defines the one shared state object and the two operations that touch many of its fields at
 * once. Reset writes the fields one after another, so another thread reading meanwhile can see old
 * and new values mixed. RemoveWrittenFiles works from the record lists, files before folders
 * because only emptied folders can go, and stores back what remains.
 */
#include "video_repair/engine/VideoRepairState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

VideoRepairState gVideoRepair;

void VideoRepairState::Reset()
{
    RepairStopRequested = false;
    RepairJobRunning = false;
    ReferenceRepairMode = false;
    FfmpegMuxRunning = false;
    ReferenceVideoPath.Set(QString());
    CustomRepairFolder.Set(QString());
    WorkBaseFolder.Set(QString());
    CurrentInputFullPath.Set(QString());
    CurrentInputSize = 0;
    ThreeGppInput = false;
    RouteWroteOutput = false;
    StreamRouteUsed = false;
    RouteFailed = false;
    RouteKeepsIndexOpen = false;
    RepairSucceeded = false;
    KeepWorkFiles = false;
    RepairedOutputList.Set(QStringList());
    ReferenceOutputList.Set(QStringList());
    // Only the records are dropped here, the files stay on disk: a clean-up has to come before
    // Reset.
    CreatedWorkFolders.Set(QStringList());
    WrittenFiles.Set(QStringList());
}

void VideoRepairState::RemoveWrittenFiles(const QStringList *among)
{
    const auto same = [](const QString &a, const QString &b) { return QDir::cleanPath(a) == QDir::cleanPath(b); };
    QStringList left;
    for (const QString &path : WrittenFiles.Get()) {
        const bool chosen =
            !among || std::any_of(among->begin(), among->end(), [&](const QString &e) { return same(e, path); });
        const QFileInfo file(path);
        // isFile follows links, so the link test has to come first. A failed remove falls through
        // and keeps the entry for a later try.
        if (chosen && !file.isSymLink() && file.isFile() && QFile::remove(path))
            continue;
        // exists is false for a link whose target is gone, hence the second test.
        if (chosen && !file.exists() && !file.isSymLink())
            continue; // already gone
        left << path;
    }
    WrittenFiles.Set(left);
    // The newest folder first: one made inside another goes before it.
    QStringList folders = CreatedWorkFolders.Get();
    QStringList kept;
    // Walking backwards while prepending leaves the kept folders in their old order.
    for (int i = folders.size() - 1; i >= 0; --i) {
        const QString &folder = folders.at(i);
        const QFileInfo info(folder);
        if (info.isSymLink() || !info.isDir()) {
            if (info.exists() || info.isSymLink())
                kept.prepend(folder);
            continue;
        }
        // rmdir removes only an empty folder.
        if (!QDir().rmdir(folder))
            kept.prepend(folder);
    }
    CreatedWorkFolders.Set(kept);
}
