// The media preview's own suffix lists: a name (trimmed by the caller) is a
// video or an audio file when it ends with one of them, case ignored. They
// differ from the file families by extension: ".mpe" is in both lists and
// taken as a video first, ".dat" is a video only when it is a video-CD
// track, and ".3gpp" joins the videos so that such files play.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

bool EndsWithVideoSuffix(const QString &name);
bool EndsWithAudioSuffix(const QString &name);

// Audio files are copied for their preview up to this many bytes.
constexpr quint64 kAudioPreviewCap = 209715200;

// The bytes a ".dat" file's probe reads, and whether they open a video-CD
// track ("RIFF" at 0, "CDXA" at 8).
constexpr int kVideoCdProbeBytes = 512;
bool IsVideoCdTrack(const QByteArray &firstBytes);

// How the media preview copies a found file of `trimmedName` whose media
// size is `mediaSize`: a camera movie on a removable card is rebuilt
// whatever its name; a ".dat" file is probed first and, when it is a
// video-CD track, copied whole as a video; other videos whole; audio whole
// up to the cap, else cut to it (then played even without a path);
// anything else has no media road.
struct MediaPreviewRoad
{
    enum Kind { NoMediaRoad, CameraVideo, VideoCdProbe, Video, Audio };
    Kind kind = NoMediaRoad;
    qint64 limit = 0;        // the bytes the extractor copies at most
    bool requirePath = true; // a null path plays nothing
};
MediaPreviewRoad PlanMediaPreview(const QString &trimmedName, qint64 mediaSize, bool cameraVideoOnRemovable);
