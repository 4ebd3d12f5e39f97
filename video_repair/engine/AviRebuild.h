// The AVI and DivX rebuild: a new RIFF AVI file from a fixed header
// template, the stream headers of a healthy file (the damaged file's own or
// the reference's), the damaged file's audio and video chunks in their
// order in a new "movi" list, and a new "idx1" index.
//
// The stream headers are searched in the first tenth of their file: a
// "strl" list with a 56- or 64-byte "strh", a "vids" or "auds" type and a
// "strf" format followed by a chunk identifier that may follow a format.
// The chunks ("00dc"/"00db" video of stream 0, "01wb" audio of stream 1)
// are found by their identifiers with a plausible size, up to the first
// "idx1"; each becomes a chunk record of the index file and an entry of the
// work file "Index.avi", which the writer copies as the new "idx1" and then
// deletes. Numbers are little-endian.
#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

class RebuildOutput;
class ThreadVideoRepair;
class WindowReader;

class AviRebuild
{
public:
    // `input` reads the damaged video; `reference` the reference, or null.
    AviRebuild(ThreadVideoRepair &job, WindowReader &input, WindowReader *reference);

    // The two entries of the AVI road; `hasAudio`: an audio chunk lies in
    // the damaged file's first tenth. Each reports the video with
    // WriteAVIFileStatus, unless a stop was requested.
    void RepairAviOwnHeaders(bool hasAudio);
    void RepairAviWithReference(bool hasAudio);

    // What the last search found (tests).
    bool VideoFound() const { return m_VideoFound; }
    bool VideoFormatValid() const { return m_VideoFormatValid; }
    bool AudioFound() const { return m_AudioFound; }
    bool AudioFormatValid() const { return m_AudioFormatValid; }

    // The stream-header search over the first tenth of `source`; the own
    // search also shows its progress.
    void SearchStreamHeaders(WindowReader &source, bool hasAudio, bool showProgress);

private:
    void Repair(WindowReader &source, bool hasAudio, bool ownHeaders);
    bool IndexAviChunks();
    bool WriteRebuiltAvi(bool withAudio, bool videoFormatFromInput, bool videoHeaderFromInput,
                         bool audioHeaderFromInput, bool audioFormatFromInput);
    bool Fail(const QString &why);
    void Clear();

    ThreadVideoRepair &m_job;
    WindowReader &m_input;
    WindowReader *m_reference;
    const std::atomic<bool> *m_stop;

    // Stream headers found by the search (positions in the file searched).
    bool m_VideoFound = false;
    bool m_VideoFormatValid = false;
    bool m_AudioFound = false;
    bool m_AudioFormatValid = false;
    quint64 m_VideoHandlerPos = 0;
    quint64 m_VideoTimingPos = 0;
    quint64 m_VideoBufferPos = 0;
    quint64 m_VideoFramePos = 0;
    quint32 m_VideoFormatSize = 0;
    quint64 m_VideoFormatPos = 0;
    quint64 m_VideoSizePos = 0;
    quint64 m_VideoFormatRestPos = 0;
    quint64 m_AudioHandlerPos = 0;
    quint64 m_AudioBufferPos = 0;
    quint32 m_AudioFormatSize = 0;
    quint64 m_AudioFormatPos = 0;

    // Counters of the chunk index.
    quint32 AviVideoChunkCount = 0;
    quint32 AviAudioChunkCount = 0;
    quint64 AviAudioDataBytes = 0; // the audio chunks' data, headers and pad bytes left out
    quint64 AviMoviBytes = 0;      // the new "movi" list: its type and every recorded chunk
};
