// The worker that writes a hash log beside every file of the hash result
// list: "<file name>.cfg" in the file's own folder, UTF-8 without a
// byte-order mark, one LF after every line:
//   File Path: <path as hashed>
//   File Name: <name>
//   File Size: <SizeOfDrive of the size now>
//   File Created On: <birth time now, or nothing>
//   File Modified On: <modification time now, or nothing>
//   <algorithm>: <value>     (one line per value; "--" for a file that
//                            could not be read)
//   Hash Created and Saved On: <now>
// Dates are "MMM dd, yyyy hh:mm AP" in the system locale.
//
// A file of the log's name is replaced only when it is an earlier log of
// the same file (its first line names that path); anything else of that
// name, a link among them, is left alone and the log takes the first free
// name "<file name> (n).cfg". QtCore only; it reads the list and touches no
// widget.
#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

class HashResultList;
struct HashResultRecord;

class ThreadHashResultSave : public QThread
{
    Q_OBJECT
public:
    explicit ThreadHashResultSave(QObject *parent = nullptr);
    ~ThreadHashResultSave() override;

    // Writes the logs of `list` (which must stay unchanged until the end is
    // signalled); `codes` is the run's choice of algorithms, for the lines of
    // a file that has no values. Starts at low priority.
    void StartSaving(const HashResultList *list, const QList<quint8> &codes);

    // After the end: logs written, and a sentence for every log written
    // under another name and every log that could not be written.
    int LogsWritten() const;
    QStringList Renamed() const;
    QStringList Failures() const;

    // The log's bytes (the moment is the "Saved On" line's).
    static QByteArray LogBytes(const HashResultRecord &record, const QList<quint8> &codes, const QDateTime &now);

signals:
    // True when a stop request came before the run began (nothing written).
    void OnHashSuccessResult(bool aborted);

protected:
    void run() override;

private:
    void WriteHashLog();
    void WriteOneLog(const HashResultRecord &record);

    mutable QMutex m_lock;
    QWaitCondition m_wait;
    const HashResultList *m_list = nullptr;
    QList<quint8> m_codes;
    int m_written = 0;
    QStringList m_renamed;
    QStringList m_failures;
};
