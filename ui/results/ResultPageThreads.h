// Four small threads of the result page and the pages with a busy picture.
// QConvertImageThread, QFilterThread and QTreeExpandThread only emit one
// signal from their run(); the page's slot connected to it does the work
// later in the GUI thread. ThreadScanAnimation drives a busy picture with a
// 100 ms timer for as long as a job runs.
#pragma once

#include <QList>
#include <QMutex>
#include <QPixmap>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QLabel;
class QTimer;

// The pictures a busy animation steps through, loaded when it starts and
// released when it ends.
class BusyPictures
{
public:
    // `pattern` holds %1 for the numbers 1 to `count`; the next picture is the first.
    void Load(const QString &pattern, int count);
    // The next picture on `label` (its number in the label's "busyFrame"
    // property), from the first again after the last; nothing when none is loaded.
    void ShowNext(QLabel *label);
    // The first picture on `label`, when one is loaded; the next stays.
    void ShowFirst(QLabel *label) const;
    // The next picture is the first again.
    void Rewind() { m_next = 0; }
    void Clear();
    int Next() const { return m_next; }
    int Count() const { return m_pictures.size(); }

private:
    QList<QPixmap> m_pictures;
    int m_next = 0;
};

class ThreadScanAnimation : public QThread
{
    Q_OBJECT
public:
    explicit ThreadScanAnimation(QObject *parent = nullptr);
    ~ThreadScanAnimation() override;

    // GUI thread, just before the job's own thread starts: ImageRotateStart()
    // at once, then SetImageAtIndex() every 100 ms while GlobalApp::ScanRunning
    // is set, and one ImageRotateFinish() at the first tick after it cleared.
    void StartAnimation();

    QMutex Mutex;
    QWaitCondition WaitCondition;

signals:
    void ImageRotateStart();
    void SetImageAtIndex();
    void ImageRotateFinish();

public slots:
    void OnImageRotateTimer();

protected:
    void run() override;

private:
    QTimer *m_pTimer = nullptr;
};

class QConvertImageThread : public QThread
{
    Q_OBJECT
public:
    explicit QConvertImageThread(QObject *parent = nullptr);
    ~QConvertImageThread() override;

    // One pass that emits ConvertImage(); a pass already running is only woken.
    void StartConvert();

    QMutex Mutex;
    QWaitCondition WaitCondition;

signals:
    void ConvertImage();

protected:
    void run() override;
};

// Started by the deleted-list and tag-list builds (QThread::start).
class QFilterThread : public QThread
{
    Q_OBJECT
public:
    explicit QFilterThread(QObject *parent = nullptr);
    ~QFilterThread() override;

    QMutex Mutex;
    QWaitCondition WaitCondition;

signals:
    void OnTreeFilterStart();

protected:
    void run() override;
};

class QTreeExpandThread : public QThread
{
    Q_OBJECT
public:
    explicit QTreeExpandThread(QObject *parent = nullptr);
    ~QTreeExpandThread() override;

    // Stores the id and runs one pass that emits SetExpandTree(id); during a
    // pass only the stored id changes.
    void StartExpand(quint32 entryId);

    QMutex Mutex;
    QWaitCondition WaitCondition;

signals:
    void SetExpandTree(unsigned long);

protected:
    void run() override;

private:
    quint32 m_entryId = 0;
};
