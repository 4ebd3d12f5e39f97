// The per-video state of a repair job over a scratch work folder, for the
// fuzz targets of the container rebuild roads: each input is repaired as a
// video of its own, its rebuild written into the scratch folder.
#pragma once

#include "platform/TargetFiles.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

struct VideoRebuildFuzzJob
{
    QTemporaryDir scratch;
    ThreadVideoRepair job;
    bool reported = false;
    bool repaired = false;
    // The first byte of an input chooses what is run; the rest is read as
    // the damaged video and, where a target wants one, as the reference.
    quint8 choice = 0;
    std::unique_ptr<WindowReader> video;
    std::unique_ptr<WindowReader> reference;

    VideoRebuildFuzzJob()
    {
        job.m_RepairedFolder = scratch.path();
        job.m_LogFilePath = scratch.path() + QStringLiteral("/logFile.txt");
        job.m_IndexKey = 0x5EED;
        // What is fuzzed is the rebuild; an ffmpeg run over every output
        // would be most of the time, so each written file passes.
        job.m_Roads.CheckOutput = [](ThreadVideoRepair &, const QString &, QString *) { return true; };
        auto note = [this](bool ok) {
            reported = true;
            repaired = ok;
        };
        QObject::connect(&job, &ThreadVideoRepair::WriteAVIFileStatus, &job, [note](bool ok, const QString &) { note(ok); },
                         Qt::DirectConnection);
        QObject::connect(&job, &ThreadVideoRepair::WriteStatus, &job,
                         [note](bool ok, bool other, const QString &, bool) { note(ok || other); }, Qt::DirectConnection);
    }

    // Takes an input; false when it is empty.
    bool Take(const uint8_t *data, size_t size)
    {
        if (size < 1)
            return false;
        choice = data[0];
        video = std::make_unique<WindowReader>(data + 1, size - 1);
        reference = std::make_unique<WindowReader>(data + 1, size - 1);
        gVideoRepair.CurrentInputSize = size - 1;
        return true;
    }

    // A fresh video `name`: the work folder and the index file open.
    void Begin(const QString &name)
    {
        gVideoRepair.RepairStopRequested = false;
        reported = repaired = false;
        job.m_RepairedDir = platform::TargetFolder::OpenPath(scratch.path());
        job.m_LogFile = job.m_RepairedDir.OpenForOverwrite(QStringLiteral("logFile.txt"));
        job.m_InputFileName = name;
    }

    // Lets go of what the video held, so that a run frees what it took.
    void End()
    {
        job.m_LogFile.Close();
        job.m_RepairedDir = platform::TargetFolder();
        job.m_InputFileName.clear();
        job.m_RouteDetail.clear();
        gVideoRepair.RepairedOutputList.Set(QStringList());
    }

    QByteArray Output(const QString &name) const
    {
        QFile f(scratch.path() + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};
