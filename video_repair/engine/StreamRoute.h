// What the stream routes (HEVC, H.264 with AAC) share: the facts learned
// from a reference, the inputs of their extractions, and the steps around
// an extraction that do not depend on the codec: the sound walk over the
// reference, the unique-starts tables, the preparation of the extraction's
// inputs and the checks after it.
//
// Every work file lies in the job's work folder. A failing step raises
// RouteFailed with its reason in m_RouteDetail; the ISO BMFF road reports.
#pragma once

#include "video_repair/engine/MovieSampleTables.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/TimedVideo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

class StartTable;
class ThreadVideoRepair;
class WindowReader;
struct SoundScanRules;

// What the stream routes learn from a reference for the extraction and
// the mux.
struct StreamRouteFacts
{
    quint32 MovieTimeScale = 0;   // "mvhd"
    quint32 MovieDuration = 0;    // "mvhd", in MovieTimeScale units
    quint32 VideoSampleCount = 0; // the video "stsz"
    // The reference's frame rate: its video time scale ("mdhd") and the
    // duration of its video samples ("stts"); 0 when not read.
    quint32 VideoTimeScale = 0;
    quint32 VideoSampleDelta = 0;
    bool HasSoundTrack = false;
    quint32 SoundChannelCount = 0; // the sound sample entry's count
    quint32 SoundSampleRate = 0;   // integer rate of a version 0/1 sound entry; 0 when not read
    quint32 SoundBitsPerSample = 0; // PCM routes: bits per channel of the sound description
    quint32 AverageAudioFrameSize = 0;
    // The ADTS channel configuration: the "esds" one, else the entry's
    // count when 1 or 2, else 2.
    quint32 ChannelConfiguration = 2;
};

// What became of the unit nothing followed up to the end of the movie:
// written when it lay whole in the file, left out when the end cut it.
enum class LastUnitFate { None, Whole, Cut };
// The log's words for it ("" for None), to stand behind the extraction's
// counts.
const char *LastUnitLog(LastUnitFate fate);

// The inputs both extractions take.
struct StreamExtractionInput
{
    WindowReader *movie = nullptr;
    const StartTable *audioTable = nullptr; // unused without sound
    QByteArray parameterSets;               // "/Indexing", the reference's parameter sets
    RebuildOutput *videoOut = nullptr;      // the video stream, holding the parameter sets
    RebuildOutput *audioOut = nullptr;      // "/audio.aac"; unused without sound
    bool withSound = false;
    quint32 averageAudioFrameSize = 0;
    quint32 soundSampleRate = 0; // for the ADTS headers (0: 48000 Hz)
    quint32 channelConfiguration = 2;
    const std::atomic<bool> *stop = nullptr;
    // Where each sound frame written began in the movie, in writing order
    // (nullptr: not recorded).
    std::vector<quint64> *soundFrameOffsets = nullptr;
    // Progress in percent of the movie, called when it changes.
    std::function<void(quint32 percent)> progress;
};

class StreamRoute
{
public:
    StreamRouteFacts m_Facts;

    // The unique-starts tables of "/videotext.txt" and "/audio.txt".
    bool BuildVideoTable();
    bool BuildAudioTable();

    // The reference's frame rate; invalid when it gave none.
    FrameTiming ReferenceTiming() const { return {m_Facts.VideoTimeScale, m_Facts.VideoSampleDelta}; }

    // Work files, in the job's work folder, shared by the routes.
    static const QString kTimedVideo;   // "video.timed.mp4"
    static const QString kIndexing;     // "Indexing"
    static const QString kVideoRecords; // "videotext.txt"
    static const QString kAudioRecords; // "audio.txt"
    static const QString kAudioStream;  // "audio.aac"
    static const QString kVideoTable;   // "VideoUNIQUEfile.txt"
    static const QString kAudioTable;   // "AudioUNIQUEfile.txt"

protected:
    // `label` names the route in the debug log ("HEVC", "H.264").
    StreamRoute(ThreadVideoRepair &job, const char *label);

    // Raises RouteFailed with `why` as the video's detail; answers false.
    bool Fail(const QString &why);
    bool Stopped() const;
    QString WorkPath(const QString &name) const;

    // Whether the damaged movie's own structure can simply be remuxed;
    // false with the reason in `why` otherwise.
    using OwnStructure = std::function<bool(WindowReader &movie, QString *why)>;
    // The steps of a route's run that differ by route (RunRoute).
    struct RouteSteps {
        OwnStructure ownStructure;
        // The remux of such a movie keeps its sound.
        bool remuxSound = true;
        // The reference's video and sound walks (LearnVideo, LearnSound).
        std::function<bool(WindowReader &reference)> learnVideo, learnSound;
        // The extraction over the damaged movie and its mux.
        std::function<bool()> extract;
    };
    // The route's run over the damaged movie `videoPath` into the job's
    // m_InputFileName: without a reference, a movie whose own structure is
    // usable is only remuxed (anything else fails); with one, the
    // reference is learned (its video, the video table, its sound, the
    // sound table where it has sound), then the extraction runs. Failures
    // raise RouteFailed; a stop raises nothing.
    void RunRoute(const QString &videoPath, const QString &referencePath, const RouteSteps &steps);
    // Without a reference: the job's opened input judged by `ownStructure`;
    // a usable one is remuxed by `remux`, anything else raises RouteFailed
    // (a stop raises nothing).
    void RemuxOwnStructure(const OwnStructure &ownStructure, const std::function<void()> &remux);
    // The reference opened as the job's m_ReferenceFile; false, raised,
    // when it cannot be.
    bool OpenReference(const QString &referencePath);
    // ffmpeg's arguments that copy the timed movie, and with `withSound`
    // "/audio.aac" as the sound track, into `output`.
    QStringList MuxArguments(bool withSound, const QString &output) const;

    // The video walk over the reference: "/Indexing", the video stream
    // `videoStream` (left open in m_VideoStream) and "/videotext.txt"
    // created, then `scan` writes the parameter sets into the first two and
    // the start records into the third; the facts it found are logged.
    using VideoWalk = std::function<void(RebuildOutput &indexing, RebuildOutput &records)>;
    bool LearnVideo(WindowReader &reference, const QString &videoStream, const VideoWalk &scan);
    // The reference's first sound track by `rules`: its facts into m_Facts,
    // the chunk (or frame) starts into "/audio.txt"; "/audio.aac" created and
    // left open.
    bool LearnSound(WindowReader &reference, const SoundScanRules &rules);
    // Closes the reference and checks that its sound rate has an ADTS index.
    bool ReferenceLearned();
    // The inputs common to both extractions over the damaged movie (the
    // job's m_InputFile, read by `movie`): the audio table (with sound),
    // the parameter sets, the outputs and the facts; the progress range
    // is set. False (with the reason) when something cannot be read.
    bool PrepareExtraction(WindowReader &movie, StartTable &audioTable, StreamExtractionInput *in);
    // After the extraction: the streams closed; true when the mux may run.
    bool ExtractionDone(bool stopped, quint64 unitsWritten, quint32 averageAudioFrameSize, WindowReader &movie,
                        const QString &noUnit);
    // The extracted video stream `videoStream` as the timed movie
    // TimedVideoName() at `timing`, for the mux to copy; false with `why`
    // when it cannot be made or a stop came (nothing is raised here). The
    // mux's output options that keep the time of pictures left out at its
    // end go into `tailOptions`.
    bool TimeVideoStream(const QString &videoStream, VideoCodec codec, const FrameTiming &timing, QString *why,
                         QStringList *tailOptions);
    // The timed movie, then ffmpeg's `arguments` (which read it) into the
    // repaired movie `outputName`; `workFiles` and the timed movie are
    // deleted afterwards whatever happened. False with the reason in the
    // job's m_RouteDetail (nothing raised).
    bool MuxTimedVideo(const QString &videoStream, VideoCodec codec, const FrameTiming &timing,
                       const QStringList &arguments, const QString &outputName, bool raiseMuxFlag,
                       const QStringList &workFiles);
    // The timed movie's name; another when the repaired movie takes
    // kTimedVideo itself.
    QString TimedVideoName() const;
    // Deletes `workFiles` from the work folder (unless they are kept).
    void RemoveWorkFiles(const QStringList &workFiles);
    // The pictures the timed movie left out in front of its first start
    // (`seconds` of them) played with the sound found beside them: as many
    // frames leave the front of "/audio.aac", so that the sound starts with
    // the first picture shown. False when the stream cannot be rewritten.
    bool DropLeadingSound(double seconds);
    // The first `frames` ADTS frames of "/audio.aac" left out (fewer where
    // the stream ends or a header does not read: `dropped` says how many).
    bool DropLeadingSoundFrames(quint64 frames, quint64 *dropped = nullptr);

    // From the damaged movie's own sample tables, when they survived: the
    // display slot of each picture (by its last slice) and the table
    // sample of each sound frame the extraction wrote. False when they
    // give none, and the pictures and sound run on without gaps.
    bool TimesFromOwnTables(VideoCodec codec, PictureSlots *given);
    // Once the pictures took their slots, the movie starting with that of
    // `firstSlot`: the sound frames heard before it leave the front of the
    // stream, and the others get their table times, gaps where frames were
    // lost and a late start where the first ones were ("setts" of the mux,
    // in m_SoundTimes). False when the stream cannot be rewritten.
    bool SoundTimesFromOwnTables(quint64 firstSlot);

    ThreadVideoRepair &m_Job;
    const char *m_Label;
    MovieSampleTables m_OwnTables;           // read after the extraction
    std::vector<quint64> m_SoundFrameOffsets; // the extraction's sound frames
    QString m_SoundTimes;                     // the sound's "setts" filter; empty: none
    std::vector<qint64> m_SoundSamples;       // the table sample of each sound frame written
    std::vector<double> m_SlotTimes;          // when each display slot of the table is shown, in seconds from the first
    RebuildOutput m_VideoStream; // the video stream, open down the chain
    RebuildOutput m_AudioStream; // "/audio.aac"
};
