// Waiting for a signal that another thread sends.
#pragma once

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

// Waits until `spy` has counted a signal at least `count` times, then
// delivers what the sending thread posted to this one before it. A
// QSignalSpy::wait waits for a signal sent after the wait began: a short
// run's thread may send it before, and the wait then lasts its whole time.
inline bool SeenFromThread(QSignalSpy &spy, int timeoutMs, int count = 1)
{
    if (!QTest::qWaitFor([&spy, count] { return spy.count() >= count; }, timeoutMs))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}
