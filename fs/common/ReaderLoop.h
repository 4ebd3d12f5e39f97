// The loop rules every file-system reader follows, written once for all of
// them. A reader is any QObject with the common question signals
// (LowMemoryWarningAlert(int*), ContinueWithLowMemory(), BadSectorAlert(int*)):
//  - pause: while GlobalApp::ScanPaused is set the loop waits on the scan
//    thread's wait condition (the thread's mutex is released meanwhile);
//  - stop: GlobalApp::ScanStopRequested ends the loop;
//  - low memory at the loop's check points, bad sectors at each progress
//    step; the answers of both questions are 1 stop the scan, 2 continue
//    and do not ask again in this scan.
#pragma once

#include "core/GlobalApp.h"
#include "fs/common/MemoryLoad.h"

#include <QMutex>
#include <QWaitCondition>

namespace ReaderLoop {

constexpr quint32 kDefaultLowMemoryThreshold = 90;
constexpr quint32 kDefaultBadSectorLimit = 2000;

// Waits while the scan is paused; true when a stop is requested. Timed
// waits: a resume that wakes the condition just before the wait begins is
// seen at the next turn instead of being lost.
inline bool WaitWhilePausedOrStopped(QMutex *mutex, QWaitCondition *wait)
{
    while (gApp.ScanPaused && !gApp.ScanStopRequested && mutex && wait)
        wait->wait(mutex, 100);
    return gApp.ScanStopRequested != 0;
}

template <class Reader>
void CheckLowMemory(Reader &reader)
{
    if (!gApp.LowMemoryWarningEnabled || gApp.LowMemoryNoAsk)
        return;
    const quint32 threshold = gApp.LowMemoryThreshold ? quint32(gApp.LowMemoryThreshold)
                                                      : kDefaultLowMemoryThreshold;
    if (GetMemoryLoadPercent() < double(threshold))
        return;
    int answer = -1;
    emit reader.LowMemoryWarningAlert(&answer);
    if (answer == 2) {
        if (GetMemoryLoadPercent() >= double(threshold)) {
            emit reader.ContinueWithLowMemory();
            gApp.LowMemoryNoAsk = 1;
        } else {
            gApp.LowMemoryNoAsk = 0;
        }
        gApp.ScanRunning = 1;
        gApp.ScanStopRequested = 0;
    } else if (answer == 1) {
        gApp.LowMemoryStop = 1;
        gApp.ScanStopRequested = 1;
        gApp.ScanRunning = 0;
    }
}

// True when the answer was to stop the scan.
template <class Reader>
bool CheckBadSectors(Reader &reader)
{
    const quint32 limit = gApp.BadSectorLimit ? quint32(gApp.BadSectorLimit) : kDefaultBadSectorLimit;
    if (gApp.ReadErrorCount <= limit || gApp.BadSectorNoAsk)
        return false;
    int answer = -1;
    emit reader.BadSectorAlert(&answer);
    if (answer == 2) {
        gApp.ScanRunning = 1;
        gApp.ScanStopRequested = 0;
        gApp.BadSectorNoAsk = 1;
    } else if (answer == 1) {
        gApp.ScanStopRequested = 1;
        gApp.ScanRunning = 0;
        return true;
    }
    return false;
}

} // namespace ReaderLoop
