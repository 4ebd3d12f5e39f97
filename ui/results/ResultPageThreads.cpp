/*
 * Runs the page's small background jobs and its busy animation. The convert, filter and expand
 * threads do no work of their own: run() emits one signal and ends, and the connected slots do the
 * job. The animation is driven by a timer on the thread that calls StartAnimation, while
 * BusyPictures holds the frames and puts the next one on a label. Each thread's destructor waits
 * for run() to return, because destroying a running QThread ends the program.
 */
#include "ui/results/ResultPageThreads.h"

#include <QLabel>

#include "core/GlobalApp.h"

#include <QMutexLocker>
#include <QPixmap>
#include <QVariant>
#include <QTimer>

namespace {

// Every small thread ends the same way: one wake, then a wait without limit.
void WakeAndWait(QThread &thread, QWaitCondition &condition)
{
    condition.wakeOne();
    thread.wait();
}

} // namespace

// --- ThreadScanAnimation ---------------------------------------------------------------

void BusyPictures::Load(const QString &pattern, int count)
{
    // Files are numbered from 1, so a count of 3 loads 1, 2 and 3, and ShowNext repeats them in
    // that order.
    m_next = 0;
    m_pictures.clear();
    for (int i = 1; i <= count; ++i)
        m_pictures << QPixmap(pattern.arg(i));
}

void BusyPictures::ShowNext(QLabel *label)
{
    if (m_pictures.isEmpty())
        return;
    if (m_next >= m_pictures.size())
        m_next = 0;
    label->setPixmap(m_pictures.at(m_next));
    // Holds the shown frame's number counted from 1, as in the file names.
    label->setProperty("busyFrame", m_next + 1);
    ++m_next;
}

void BusyPictures::ShowFirst(QLabel *label) const
{
    if (!m_pictures.isEmpty())
        label->setPixmap(m_pictures.first());
}

void BusyPictures::Clear()
{
    m_next = 0;
    m_pictures.clear();
}

ThreadScanAnimation::ThreadScanAnimation(QObject *parent) : QThread(parent) {}

ThreadScanAnimation::~ThreadScanAnimation()
{
    WakeAndWait(*this, WaitCondition);
}

void ThreadScanAnimation::StartAnimation()
{
    // Still held while the signal below is emitted, so a directly connected slot must not call
    // StartAnimation again.
    QMutexLocker lock(&Mutex);
    emit ImageRotateStart();
    // A timer left from an earlier job would tick twice as often.
    if (m_pTimer) {
        m_pTimer->stop();
        m_pTimer->deleteLater();
    }
    // The parent must live in the calling thread, so call this on the thread that owns the object.
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &ThreadScanAnimation::OnImageRotateTimer);
    m_pTimer->start(100);
    if (!isRunning())
        start(QThread::LowPriority);
    else
        WaitCondition.wakeOne();
}

void ThreadScanAnimation::OnImageRotateTimer()
{
    // Tested every 100 ms. The flag has to be set before the first tick, or the animation finishes
    // there.
    if (gApp.ScanRunning) {
        emit SetImageAtIndex();
        return;
    }
    if (m_pTimer)
        m_pTimer->stop();
    emit ImageRotateFinish();
}

void ThreadScanAnimation::run()
{
    // Waits until StartAnimation releases the mutex, then ends; the ticks do not depend on this
    // thread.
    QMutexLocker lock(&Mutex);
}

// --- QConvertImageThread ----------------------------------------------------------------

QConvertImageThread::QConvertImageThread(QObject *parent) : QThread(parent) {}

QConvertImageThread::~QConvertImageThread()
{
    WakeAndWait(*this, WaitCondition);
}

void QConvertImageThread::StartConvert()
{
    if (isRunning())
        WaitCondition.wakeOne();
    else
        start(QThread::LowPriority);
}

void QConvertImageThread::run()
{
    QMutexLocker lock(&Mutex);
    emit ConvertImage();
}

// --- QFilterThread ----------------------------------------------------------------------

QFilterThread::QFilterThread(QObject *parent) : QThread(parent) {}

QFilterThread::~QFilterThread()
{
    WakeAndWait(*this, WaitCondition);
}

void QFilterThread::run()
{
    emit OnTreeFilterStart();
}

// --- QTreeExpandThread ------------------------------------------------------------------

QTreeExpandThread::QTreeExpandThread(QObject *parent) : QThread(parent) {}

QTreeExpandThread::~QTreeExpandThread()
{
    WakeAndWait(*this, WaitCondition);
}

void QTreeExpandThread::StartExpand(quint32 entryId)
{
    QMutexLocker lock(&Mutex);
    // Written under the mutex that run() holds while it reads the id and emits it.
    m_entryId = entryId;
    if (isRunning())
        WaitCondition.wakeOne();
    else
        start(QThread::LowPriority);
}

void QTreeExpandThread::run()
{
    QMutexLocker lock(&Mutex);
    emit SetExpandTree(m_entryId);
}
