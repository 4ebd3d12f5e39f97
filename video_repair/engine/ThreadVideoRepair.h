// The repair worker of the video repair program. The window hands it a list
// of damaged videos with RepairFiles; run() repairs them one after the other
// through RepairVideos, and every outcome reaches the window as a queued
// signal. The per-video members below are the state that the engine
// routines share while a video is repaired; they are touched only by this
// thread during a job.
//
// Inputs and the reference are opened read-only; everything the engine
// writes lies in the video's work folder m_RepairedFolder.
#pragma once

#include "platform/RawDevice.h"
#include "platform/TargetFiles.h"
#include "video_repair/engine/AsfRebuild.h"
#include "video_repair/engine/FfmpegRunner.h"
#include "video_repair/engine/TrackAnalysis.h"
#include "video_repair/engine/VideoRoads.h"

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <vector>

class WindowReader;

class ThreadVideoRepair : public QThread
{
    Q_OBJECT
public:
    explicit ThreadVideoRepair(QObject *parent = nullptr);
    // Raises the stop flag, kills a running ffmpeg (even a mux that was
    // promised to finish) and waits for the job to end.
    ~ThreadVideoRepair() override;

    // GUI thread. Idle: stores the list and starts a job at low priority.
    // While the thread runs: only raises RepairStopRequested, without
    // waiting for the job.
    void RepairFiles(const QStringList &files);

    // Runs ffmpeg in m_RepairedFolder with FfmpegFixedArguments in front of
    // `arguments`. Inputs are full paths; the last argument is the output,
    // a bare file name that lands in the work folder (it is handed over as
    // "file:<name>" so that no name can read as an option or a protocol).
    // `limitMs` < 0: no limit. A stop request kills the run unless
    // FfmpegMuxRunning is set.
    FfmpegResult RunFfmpeg(const QStringList &arguments, int limitMs);
    // The check behind every "repaired": ffmpeg decodes the whole file at
    // `path` (its first video stream and its sound; errors only, output
    // discarded) within a limit that grows with its size; a file without a
    // video stream fails. True when it ran to its end without a word on its
    // error output; else false with `why` (the first line it wrote, or why
    // it did not finish).
    bool DecodesCleanly(const QString &path, QString *why);
    // What a road reports: `written` only when the file it wrote (the
    // route's own output, else the video's name in the work folder) passes
    // m_Roads.CheckOutput; a file that does not stays where it is, and
    // m_RouteDetail says what the check found.
    bool CheckedResult(bool written);
    QString OutputPath() const;
    // Of a repaired movie of the MP4 family that decodes: empty when it
    // holds what the damaged file's media data hold (KeptMedia.h), else
    // what it kept ("1.1 s of about 4 s"). Other roads, and a movie whose
    // packets ffmpeg cannot list, give empty.
    QString KeptPartOf(const QString &path);

    // Set before a job is handed over: run() calls it in place of
    // RepairVideos (a window's tests script their jobs through it, as the
    // window holds its worker by value).
    std::function<void(ThreadVideoRepair &thread, const QStringList &files, const QString &referencePath)> ScriptedJob;

signals:
    void RepairFinish();
    void disableAddReferenceBtn();
    void ProcessAborted();
    void FileNamelabel(const QString &fileName);
    // Outcome of one video: repaired when either of the first two flags is true.
    void WriteStatus(bool repaired, bool repairedOther, const QString &fileName, bool previewChoice);
    void ShowProgressBar();
    void SetProgressBarRange(quint32 range);
    void setProgressvalue(quint32 value);
    void ShowOverAllProgressBar();
    void OverAllProgressBarMax(uint videos);
    void OverAllProgressValue(uint done, uint percent);
    // A video is taken up: its full path as the job was given it, so that
    // the window finds its row even when two listed videos share a name.
    void WriteProcessingStatus(const QString &inputPath);
    void WriteAVIFileStatus(bool hasVideo_Strh, const QString &fileNmae);
    // Once per video the job took up, after its status: the road and, when
    // the video was not repaired, why ("AVI: not available yet").
    void VideoReport(const QString &fileName, bool repaired, const QString &outputPath, const QString &detail);
    // Just before the VideoReport of a video repaired only in part: what
    // its repaired file kept ("1.1 s of about 4 s").
    void PartialRepair(const QString &fileName, const QString &kept);

protected:
    void run() override;
    // The repair job over `files`, with `referencePath` (empty when none).
    // Virtual so that tests can put a double in its place; a double calls
    // StopAndWait in its own destructor.
    virtual void RepairVideos(const QStringList &files, const QString &referencePath);
    // What the destructor does: stop flag, end any ffmpeg run, wait.
    void StopAndWait();

public:
    // --- Per-video state of the engine routines -------------------------------
    platform::RawDevice m_InputFile;     // the video being repaired, read-only
    platform::RawDevice m_ReferenceFile; // the reference video, read-only
    platform::TargetFile m_LogFile;      // the index file m_LogFilePath
    quint64 m_ReadOffset = 0;
    quint64 m_InputSize = 0;
    quint64 m_ReferenceSize = 0;
    QString m_RepairedFolder; // WorkBaseFolder + "/Repaired"
    QString m_LogFilePath;    // LogFolder() + "/logFile.txt"
    QString m_InputPath;
    QString m_InputFileName;
    // The key of this job's index files, drawn at the job's start; only
    // this job writes and reads them back.
    quint64 m_IndexKey = 0;
    // The open work folder m_RepairedFolder: roads create their outputs
    // relative to it.
    platform::TargetFolder m_RepairedDir;
    // The movie box found by the ISO BMFF road (position of its type, size).
    quint64 m_MovieBoxOffset = 0;
    quint32 m_MovieBoxSize = 0;
    // What the track analyses found in the movie box of the video or of
    // the reference; cleared for each video by the ISO BMFF road.
    TrackAnalysis m_Analysis;
    // The ASF header objects the header scan kept for the rebuild.
    AsfHeaderCopies m_AsfHeader;
    // The own analysis over the damaged video, from m_ReadOffset on the
    // "mvhd" type of the movie box of m_MovieBoxSize bytes; m_ReadOffset
    // ends where the scan ended. Sets RepairSucceeded once it has scanned.
    void AnalyseOwnTracks(WindowReader &input);
    // The same over the reference (read through `reference`, which reads
    // m_ReferenceFile); writes the frame size and sound time scale lines to
    // the index file. When it has scanned it sets RepairSucceeded, closes
    // the reference and answers true.
    bool AnalyseReferenceTracks(WindowReader &reference);

    // The program's log folder (platform::ProgramLogFolder of "kinoveld"),
    // where the index file of each video is written.
    static QString LogFolder();
    // Makes `base` the video's WorkBaseFolder: its work folder "Repaired"
    // (created when missing, a link refused) kept open in m_RepairedDir and
    // m_RepairedFolder; the index file m_LogFilePath created afresh in the
    // log folder as m_LogFile. False, with the reason, when the folder or
    // the index file cannot be made.
    // A "Repaired" folder this call creates goes into CreatedWorkFolders;
    // the names already in the folder are noted for RecordWrittenFiles.
    bool EnterWorkFolder(const QString &base, QString *problem);
    // Every name in the work folder that was not there when EnterWorkFolder
    // noted it goes into WrittenFiles (a new sub-folder into
    // CreatedWorkFolders). The job calls it once per video.
    void RecordWrittenFiles();
    // Opens a video or a reference read-only; anything but a regular file
    // (a folder, a FIFO that would block the open, a device) is no video.
    static platform::RawDevice OpenVideoFile(const QString &path);

    // The ISO BMFF road (mp4, mov, 3gp and every suffix the job names no
    // other road for): finds the movie box of the video or, in an advance
    // repair, of the reference; has its tracks analysed; runs the route the
    // codec kinds pick, then the rebuild; reports the video once. False
    // when a stop ended the job at once.
    bool RepairIsoBmffVideo(const QString &referencePath);
    // A video that starts with the "IMKH" mark: ffmpeg copies every stream
    // into Matroska, kept under the video's own name in the work folder
    // when that name is free. True when the output was written.
    bool RemuxImkhMovie(const QString &videoPath);

    // After an index route: the repaired movie under the video's name in
    // the work folder, from the samples the index at `indexPath` lists
    // (file type box, a 64-bit media data box with the samples in index
    // order, a movie box with a video track and, when sound was copied, a
    // sound track). When the route wrote the file itself (RouteWroteOutput)
    // it only records it. On failure it raises RouteFailed with the reason
    // in m_RouteDetail and leaves no file.
    void RebuildFromIndex(const QString &indexPath);
    // Deletes the stream routes' work files from the work folder (unless
    // KeepWorkFiles); missing ones are passed over.
    void RemoveStreamWorkFiles();
    // A rebuilt video whose video track runs at least twice as long or as
    // short as its sound (the ratio of their durations rounded half away
    // from zero):
    // the video timestamps halved by ffmpeg and joined with the sound again
    // under the video's name; the rebuilt file stays when a step fails.
    void FixPlaybackSpeed();
    // A rebuilt "sowt" movie holds its pictures in decoding order without
    // composition offsets, which shows B-frames at the wrong times: its
    // video goes out as an Annex B stream, gets its pictures' times from
    // their picture order counts (WriteTimedVideo) and is joined with the
    // sound again, streams copied. The movie stays as it was when a step
    // fails (the log says which).
    void TimeSowtPictures();
    // The durations, in seconds, of the last video and sound tracks
    // of the movie at `path`; a track not found leaves its value.
    void ReadTrackDurations(const QString &path);

    // What the rebuild copied: the lengths of the runs of consecutive video
    // and sound records (every run, the last one too), emptied per video.
    std::vector<quint32> m_VideoRuns;
    std::vector<quint32> m_SoundRuns;
    quint64 m_MediaDataSize = 0;
    // Where in the damaged movie the first sound record copied lay; none
    // when no sound was copied.
    quint64 m_FirstSoundOffset = ~quint64(0);
    quint32 m_FileTypeBoxSize = 0;
    quint32 m_VideoSampleCount = 0;
    quint32 m_SoundSampleCount = 0;
    double VideoDurationSeconds = 0;
    double SoundDurationSeconds = 0;

    // What a road leaves for the video's report: what it found and took
    // ("avc1 + mp4a -> H.264 road"), why it was not repaired, and its output
    // when that is not m_RepairedFolder/m_InputFileName.
    QString m_RouteSummary;
    QString m_RouteDetail;
    QString m_RouteOutput;
    // What the checked output kept when it is a partial repair (KeptPartOf).
    QString m_KeptPart;
    // Cleared by a road whose output is no copy of the damaged file's
    // samples (a remux of another container): nothing is measured.
    bool m_KeptComparable = true;

    // The names in m_RepairedFolder when the video entered it.
    QStringList m_WorkFolderNames;

    // The roads by suffix; rows not built yet are empty.
    VideoRoads m_Roads;

private:
    // One video of the job: prepare, run its road, finish. False when the
    // road ended the job at once.
    bool RepairOneVideo(const QString &path, const QString &jobReference);
    bool RunRoad(VideoRoad road, const QString &reference);
    // The DAT and MTS roads: the job reports what the row answers (even
    // after a stop, then as not repaired).
    void RunReportedRoad(const std::function<bool()> &row);
    void RunAviRoad(const QString &reference);
    void RunAsfRoad(const QString &reference);
    void RunMatroskaRoad(const QString &reference);
    void RunMpegRoad(const QString &reference);
    // Opens the reference read-only for the AVI, FLV, Matroska and MPEG roads,
    // with the reference's read position and the road's progress signals;
    // false (the road goes on without it) when there is none or it cannot
    // be opened.
    bool OpenReference(const QString &path, VideoRoad road);
    // The video's status signal with "not repaired" and the reason.
    void ReportNotRepaired(VideoRoad road, const QString &reason);
    void CloseVideoFiles();

    // What the road reported for the current video (seen through its own
    // status signals).
    bool m_StatusSeen = false;
    bool m_StatusRepaired = false;

protected:
    QMutex m_JobMutex;
    QWaitCondition m_JobCondition;
    QStringList m_RepairList;
    // Raised by the destructor: ends even an ffmpeg run that a stop spares.
    std::atomic<bool> m_Destroying{false};
};
