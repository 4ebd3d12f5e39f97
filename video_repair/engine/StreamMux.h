// The ffmpeg steps that end the stream routes (HEVC and H.264 with AAC):
// the remux of a movie whose own structure is usable and the mux of the
// extracted elementary streams. ffmpeg writes under the damaged movie's
// name into the work folder, so the container follows its suffix.
#pragma once

#include <QString>
#include <QStringList>

class ThreadVideoRepair;

// Makes `name` free in the work folder for ffmpeg, which never overwrites:
// a file an earlier repair left there is removed. Refused, with `why`, when
// the name is the damaged video or the reference itself, or when what
// stands there is no plain file.
bool FreeOutputName(ThreadVideoRepair &job, const QString &name, QString *why);

// One ffmpeg run that writes the repaired movie `outputName` (the last of
// `arguments`) into the work folder: the name is freed first; while the
// run lasts FfmpegMuxRunning is raised when `raiseMuxFlag` (a stop then
// waits for the run); afterwards `workFiles` are deleted from the work
// folder whatever the run gave (unless KeepWorkFiles). True when ffmpeg
// succeeded; otherwise nothing is left under the name and the reason is
// the job's m_RouteDetail.
bool RunMuxStep(ThreadVideoRepair &job, const QStringList &arguments, const QString &outputName, bool raiseMuxFlag,
                const QStringList &workFiles);

// ffmpeg copies the streams of the movie at `videoPath` into `outputName`
// with its index at the front ("-movflags faststart"); the sound stream
// only when `withSound`. True when ffmpeg succeeded; otherwise the reason
// is the job's m_RouteDetail.
bool RemuxIntactMovie(ThreadVideoRepair &job, const QString &videoPath, const QString &outputName, bool withSound);
