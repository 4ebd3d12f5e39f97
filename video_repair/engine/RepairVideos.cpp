#include "video_repair/engine/ThreadVideoRepair.h"

#include "video_repair/engine/VideoRepairState.h"

#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>

// The repair routes have not arrived yet: every video is reported not
// repaired, never as a success.
void ThreadVideoRepair::RepairVideos(const QStringList &files, const QString &)
{
    emit OverAllProgressValue(0, 0);
    gVideoRepair.RepairStopRequested = false;
    m_IndexKey = QRandomGenerator::system()->generate64();
    emit ShowOverAllProgressBar();
    emit OverAllProgressBarMax(uint(files.size()));
    for (const QString &path : files) {
        if (gVideoRepair.RepairStopRequested)
            return;
        const QString name = QFileInfo(path).fileName();
        emit WriteProcessingStatus(name);
        qDebug().noquote() << name << "not available yet";
        emit WriteStatus(false, false, name, false);
    }
}
