// Program-wide repair state of the video repair program: what the window,
// the two worker threads and the engine routines share. Flags are atomics
// read and written whole without a lock; texts and lists sit behind their
// own small lock, so a reader never sees half a string.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <atomic>

// The program's settings store (a registry key on the system the program
// was first written for; platform::SettingsLocationForRegistryPath maps it).
inline const QString KinoveldSettingsRegPath =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Salvorix\\Zaro Roravuzo\\Kinoveld");

template <typename T>
class SharedValue
{
public:
    T Get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_value;
    }
    void Set(const T &value)
    {
        QMutexLocker lock(&m_mutex);
        m_value = value;
    }
    // For list values: adds one entry.
    template <typename Item>
    void Append(const Item &item)
    {
        QMutexLocker lock(&m_mutex);
        m_value.append(item);
    }

private:
    mutable QMutex m_mutex;
    T m_value{};
};

struct VideoRepairState
{
    // Requests and job flags.
    std::atomic<bool> RepairStopRequested{false}; // the running job or copy is to stop
    std::atomic<bool> RepairJobRunning{false};    // a repair job is in ThreadVideoRepair::run
    std::atomic<bool> ReferenceRepairMode{false}; // the job is an advance repair with a reference
    // An ffmpeg mux is running that the window promised to let finish: a
    // stop then waits for it.
    std::atomic<bool> FfmpegMuxRunning{false};

    // Chosen in the window.
    SharedValue<QString> ReferenceVideoPath; // the sample video; empty when none
    SharedValue<QString> CustomRepairFolder; // folder for the work folders; empty: beside each video

    // The current video, set by the job.
    SharedValue<QString> WorkBaseFolder;       // holds the "Repaired" work folder
    SharedValue<QString> CurrentInputFullPath; // folder + "/" + file name
    std::atomic<quint64> CurrentInputSize{0};
    std::atomic<bool> ThreeGppInput{false}; // suffix "3gp" or "3g2" exactly

    // Outcome values of the routes, read by the job after each route.
    std::atomic<bool> RouteWroteOutput{false};    // the route wrote the repaired file itself
    std::atomic<bool> StreamRouteUsed{false};     // a stream route ran (never cleared)
    std::atomic<bool> RouteFailed{false};         // the route already reported the video not repaired
    std::atomic<bool> RouteKeepsIndexOpen{false}; // the job leaves the index handle open
    std::atomic<bool> RepairSucceeded{false};
    // Every step that deletes the stream work files of a route leaves them
    // in the work folder (tests and `repair_video --keep-work`); off.
    std::atomic<bool> KeepWorkFiles{false};

    // Output registers: work folder + "/" + file name per entry; the window
    // empties the folders they name.
    SharedValue<QStringList> RepairedOutputList;
    SharedValue<QStringList> ReferenceOutputList;

    // What the program made on disk, so that a clean-up takes only that: the
    // work folders it created (a folder that was already there is the
    // user's) and every file that appeared in a work folder while a video
    // was repaired (outputs, work files, the index file).
    SharedValue<QStringList> CreatedWorkFolders;
    SharedValue<QStringList> WrittenFiles;

    // Deletes the recorded files (all of them, or only those also named in
    // `among` when it is given), then each recorded folder that is empty
    // afterwards. A link, or an entry that is no longer a plain file, stays.
    // What is gone leaves the record; what could not go stays in it.
    void RemoveWrittenFiles(const QStringList *among = nullptr);

    // Back to the state at program start (tests, and the window between runs).
    void Reset();
};

extern VideoRepairState gVideoRepair;
