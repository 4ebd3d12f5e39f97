// The worker on which the Load Case page analyses the chosen image: one
// run opens it with the program's parser (ProgramImageParser()) and adds
// the image and its volumes to the drive list (DiscoverVolumes), while the
// page shows its progress. A logical image (ForensicImageLogical) has a
// reader of its own; until it is there such a run opens nothing.
//
// GlobalApp::WorkerBusy is 1 for the whole run; a stop asked through
// GlobalApp::ScanStopRequested before or during it ends the opening early
// and is reported by FinishImageParse, after which both flags are 0.
#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

class ThreadForensicImageParser : public QThread
{
    Q_OBJECT
public:
    explicit ThreadForensicImageParser(QObject *parent = nullptr);
    // Waits for a run to end.
    ~ThreadForensicImageParser() override;

    // Stores the request and starts the thread at low priority unless it
    // is running (a running one is not started again).
    void StartParse(int imageType, const QString &imagePath);

signals:
    // Once at the end of every run: whether a stop was asked.
    void FinishImageParse(bool bStopFlag);
    void OnMaxProgressForParseImage(unsigned long maximum);
    void OnProgressValueForParseImage(unsigned long value);
    void OnProgressInfoForParseImage(const QString &text);
    // The parser's own progress while it opens the image.
    void SetMaxProgress(unsigned long maximum);
    void SetProgress(unsigned long value);

protected:
    void run() override;

private:
    QMutex m_lock;
    QString m_imagePath;
    int m_imageType = 0;
};
