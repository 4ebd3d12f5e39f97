/*
 * Runs one image analysis per thread run. StartParse stores type and path under m_lock and starts
 * the thread; run() holds that lock to its end, so the request cannot change under it and a
 * StartParse made meanwhile blocks its caller. The parsers' progress is passed on as this object's
 * signals, and FinishImageParse closes the run, stopped or not.
 */
#include "forensic/image/ThreadForensicImageParser.h"

#include "core/GlobalApp.h"
#include "forensic/image/ForensicCloudParser.h"
#include "forensic/image/ForensicImageParser.h"
#include "forensic/image/ForensicVolumes.h"

#include <QMutexLocker>

ThreadForensicImageParser::ThreadForensicImageParser(QObject *parent) : QThread(parent) {}

ThreadForensicImageParser::~ThreadForensicImageParser()
{
    wait();
}

void ThreadForensicImageParser::StartParse(int imageType, const QString &imagePath)
{
    QMutexLocker lock(&m_lock);
    m_imageType = imageType;
    m_imagePath = imagePath;
    if (!isRunning())
        start(QThread::LowPriority);
}

void ThreadForensicImageParser::run()
{
    QMutexLocker lock(&m_lock);
    gApp.WorkerBusy = 1;
    if (!gApp.ScanStopRequested.load()) {
        ForensicImageParser &parser = ProgramImageParser();
        // Forwarded as they come, in the order the parser gives them.
        const auto once = Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection);
        // The program's parser outlives a run, so a plain connect on the next run would deliver
        // its progress twice.
        connect(&parser, &ForensicImageParser::SetMaxProgress, this, &ThreadForensicImageParser::SetMaxProgress, once);
        connect(&parser, &ForensicImageParser::SetProgress, this, &ThreadForensicImageParser::SetProgress, once);
        if (m_imageType != ForensicImageLogical) {
            parser.FreeReadTables();
            parser.Reset();
            parser.SetImage(m_imageType, m_imagePath);
            parser.OpenImage();
            // OpenImage's result is not looked at: without media this call still drops the earlier
            // image's entries.
            DiscoverVolumes();
        } else {
            // An AFF4-L container: its stream table and the one Drive that
            // holds its files.
            ForensicCloudParser &cloud = ProgramCloudParser();
            connect(&cloud, &ForensicCloudParser::SetMaxProgress, this, &ThreadForensicImageParser::SetMaxProgress,
                    once);
            connect(&cloud, &ForensicCloudParser::SetProgress, this, &ThreadForensicImageParser::SetProgress, once);
            AnalyseProgramCloudImage(m_imagePath);
        }
    }
    // The stop flag goes into the signal before it is cleared below.
    emit FinishImageParse(gApp.ScanStopRequested.load() != 0);
    gApp.WorkerBusy = 0;
    gApp.ScanStopRequested = 0;
}
