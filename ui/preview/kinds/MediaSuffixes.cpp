/*
 * Sorts a media name by its suffix and turns the answer into a copy plan: the road, the byte limit
 * and whether a path is required. PlanMediaPreview reads no file; for a ".dat" name it only asks
 * for a probe, and IsVideoCdTrack is the test for the bytes read then.
 */
#include "ui/preview/kinds/MediaSuffixes.h"

#include <QStringList>

namespace {

bool EndsWithAny(const QString &name, const char *const *suffixes)
{
    // The loop ends only at a nullptr, so each list must close with one. The dot in every suffix
    // keeps a name like "charts" from matching ".ts".
    for (const char *const *suffix = suffixes; *suffix; ++suffix)
        if (name.endsWith(QLatin1String(*suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

const char *const kVideoSuffixes[] = {
    ".wmv", ".avi",  ".mpeg",  ".mpg",   ".asf",  ".mov",  ".mp4",   ".3gp",     ".3g2",       ".mts",
    ".divx", ".flv", ".m4v",   ".vob",   ".mkv",  ".webm", ".hdmov", ".mxf",     ".ogm",       ".m1v",
    ".m2ts", ".m2t", ".dv",    ".f4v",   ".svi",  ".tod",  ".ogv",   ".mpv",     ".avchd",     ".mp2",
    ".mpe",  ".m2v", ".wm",    ".amv",   ".mp4v", ".3gp2", ".3gpp2", ".qt",      ".hdv",       ".f4p",
    ".ts",   ".dat", ".ps",    ".dvcpro", ".dvcprohd", ".3gpp", nullptr};

const char *const kAudioSuffixes[] = {
    ".wma", ".wav", ".mp3", ".midi", ".mid", ".aac", ".aif", ".aiff", ".amr", ".au",  ".caf",
    ".dss", ".m4a", ".ogg", ".ra",   ".rm",  ".m4r", ".m4b", ".aifc", ".f4a", ".m4p", ".f4b",
    ".oga", ".ogx", ".snd", ".mpa",  ".mpe", ".m3u", ".flac", ".adt", ".adts", ".cda", nullptr};

} // namespace

bool EndsWithVideoSuffix(const QString &name)
{
    return EndsWithAny(name, kVideoSuffixes);
}

bool EndsWithAudioSuffix(const QString &name)
{
    return EndsWithAny(name, kAudioSuffixes);
}

bool IsVideoCdTrack(const QByteArray &firstBytes)
{
    // Twelve bytes cover "RIFF", the four-byte chunk size, which is skipped, and the form type at
    // 8; shorter input is refused first.
    return firstBytes.size() >= 12 && firstBytes.startsWith("RIFF") && firstBytes.mid(8, 4) == "CDXA";
}

MediaPreviewRoad PlanMediaPreview(const QString &trimmedName, qint64 mediaSize, bool cameraVideoOnRemovable)
{
    MediaPreviewRoad road;
    road.limit = mediaSize;
    // The order decides: the camera case overrides the name, and asking for video before audio
    // makes ".mpe" a video.
    if (cameraVideoOnRemovable) {
        road.kind = MediaPreviewRoad::CameraVideo;
    } else if (EndsWithVideoSuffix(trimmedName)) {
        road.kind = trimmedName.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) ? MediaPreviewRoad::VideoCdProbe
                                                                                     : MediaPreviewRoad::Video;
    } else if (EndsWithAudioSuffix(trimmedName)) {
        road.kind = MediaPreviewRoad::Audio;
        // Exactly 209715200 bytes are still copied whole with a path required; one byte more is
        // cut to the cap.
        if (mediaSize > qint64(kAudioPreviewCap)) {
            road.limit = qint64(kAudioPreviewCap);
            road.requirePath = false;
        }
    }
    return road;
}
