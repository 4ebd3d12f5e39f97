// One repair job of the video repair engine run to its end from a command
// line program, as the window would run it: the files go to one job of
// ThreadVideoRepair, and each video's report is collected in order.
#pragma once

#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>

#include <vector>

struct VideoJobReport
{
    QString fileName;
    bool repaired = false;
    QString outputPath;
    QString detail;
    QString kept; // of a video repaired only in part: what it kept ("1.1 s of about 4 s")
};

// `workFolder` empty: the work folders go beside the videos. `reference`
// empty: a normal repair, else an advance repair with that sample video.
// `keepWorkFiles`: the routes leave their stream work files. `adjust`, when
// given, may change the job's road table before it starts (benches time
// steps apart with it).
inline std::vector<VideoJobReport> RunVideoRepairJob(const QStringList &files, const QString &workFolder,
                                                     const QString &reference, bool keepWorkFiles = false,
                                                     const std::function<void(VideoRoads &)> &adjust = {})
{
    gVideoRepair.Reset();
    gVideoRepair.KeepWorkFiles = keepWorkFiles;
    gVideoRepair.CustomRepairFolder.Set(workFolder);
    gVideoRepair.ReferenceRepairMode = !reference.isEmpty();
    gVideoRepair.ReferenceVideoPath.Set(reference);
    std::vector<VideoJobReport> reports;
    ThreadVideoRepair thread;
    QEventLoop loop;
    QString kept; // the partial repair's report comes just before its video's report
    QObject::connect(&thread, &ThreadVideoRepair::PartialRepair, &loop,
                     [&](const QString &, const QString &part) { kept = part; });
    QObject::connect(&thread, &ThreadVideoRepair::VideoReport, &loop,
                     [&](const QString &name, bool repaired, const QString &output, const QString &detail) {
                         reports.push_back({name, repaired, output, detail, repaired ? kept : QString()});
                         kept.clear();
                     });
    // Queued like the reports, so every report has arrived when the job's end does.
    QObject::connect(&thread, &ThreadVideoRepair::RepairFinish, &loop, &QEventLoop::quit);
    QObject::connect(&thread, &ThreadVideoRepair::ProcessAborted, &loop, &QEventLoop::quit);
    if (adjust)
        adjust(thread.m_Roads);
    QStringList absolute;
    for (const QString &f : files)
        absolute << QFileInfo(f).absoluteFilePath();
    thread.RepairFiles(absolute);
    loop.exec();
    thread.wait();
    return reports;
}
