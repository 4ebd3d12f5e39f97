// The worker of the hash result page: a digest of every listed file and of
// every regular file below every listed folder, with the algorithms chosen
// in the forensic settings. It touches no widget; everything it finds goes
// out through its signals (queued to the page).
//
// Each file is read once, in 4 MiB chunks, into one FileHasher for all the
// chosen algorithms; its values then go out one after another in the order
// of the choice. A file that cannot be opened or read whole gets no value:
// OnFileUnreadable names it instead (a digest of zeros or of nothing would
// look like a real one). Files are numbered from -3 down, unique in a run,
// and travel as unsigned 32-bit numbers.
#pragma once

#include <QIODevice>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class ThreadForensicHash : public QThread
{
    Q_OBJECT
public:
    // How a file is opened for reading; tests put a device of their own here.
    using FileOpener = std::function<std::unique_ptr<QIODevice>(const QString &path)>;

    explicit ThreadForensicHash(QObject *parent = nullptr);
    ~ThreadForensicHash() override;

    // Hashes `paths` (files or folders, in the calculate-hash page's order)
    // at low priority. A call while a run is under way waits for its end.
    void StartHashing(const QStringList &paths);
    void SetFileOpener(FileOpener opener);

    static constexpr qint64 kChunkBytes = 4 * 1024 * 1024;

signals:
    void OnMaxProgressForHash(ulong count);
    void OnHashProgressValue(ulong index);
    void OnHashProgressInfo(QString path);
    // True when the run ended on a stop request.
    void OnHashSuccessResult(bool aborted);
    void OnAddingHashValueToItem(QString path, QString value, uint code, int index, ulong fileNumber);
    // A file that could not be opened or whose read failed or came back
    // short: no values for it. `reason` is a sentence for the user.
    void OnFileUnreadable(QString path, ulong fileNumber, QString reason);

protected:
    void run() override;

private:
    void RunHashing(const QStringList &paths, const QList<quint8> &codes);
    // False when a stop was asked while it read.
    bool HashFile(const QString &path, const QList<quint8> &codes, QByteArray &chunk);
    bool StopAsked() const;

    QMutex m_lock;
    QStringList m_paths;
    FileOpener m_opener;
    qint32 m_fileNumber = -2;
};
