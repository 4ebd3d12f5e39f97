// The saving worker of the video repair program: copies the repaired videos
// the user checked into the chosen folder. A target is always a new file
// (created exclusively, no link followed); an existing one stays as it is,
// and every file that could not be copied is named in SaveSummary.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class ThreadFileSaving : public QThread
{
    Q_OBJECT
public:
    explicit ThreadFileSaving(QObject *parent = nullptr);
    ~ThreadFileSaving() override;

    // GUI thread. Idle: stores the list and the folder and starts the copy at
    // low priority. While the thread runs: only raises RepairStopRequested.
    void SaveFiles(const QStringList &files, const QString &destinationFolder);

signals:
    // Before each file, with its index in the list.
    void ProgressValue(uint index);
    // After the last file: how many were copied, and one line per file that
    // was not ("<path>: <reason>").
    void SaveSummary(uint saved, const QStringList &failures);
    void ProgressFinish();

protected:
    void run() override;

private:
    QStringList m_FileList;
    QString m_DestinationFolder;
    QMutex m_SaveMutex;
    QWaitCondition m_SaveCondition;
};
