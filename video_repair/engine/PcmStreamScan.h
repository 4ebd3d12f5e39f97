// The stream scan of the PCM routes: it reads a damaged movie whose video
// is HEVC and whose sound is uncompressed PCM, finds the video NAL units by
// the start records of the reference (the 3 bytes after a unit's length
// field) and by a plausible unit right behind each, and takes the bytes
// between two runs of units as sound.
//
// Files up to 100 MiB and from 3 GiB on are scanned in extraction mode:
// the units go to the Annex B video stream (00 00 00 01 + unit, the
// reference's parameter sets again before every run but the first) and
// the sound stretches to the raw PCM stream, for ffmpeg to mux. Sizes in
// between are meant for the index mode, which records the samples for the
// index rebuild instead.
//
// The table is searched through one cursor that carries over from one
// search to the next, so the order of the records decides which start is
// found first.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <functional>

class IndexLogWriter;
class RebuildOutput;
class StartTable;
class WindowReader;

// The checks of the unit that must follow a candidate: 6 bytes, its
// length field and its two header bytes. First: the search for the first
// unit; Walk: inside a run; Sound: a run's start found after sound.
enum class PcmUnitTest { First, Walk, Sound };
bool PassesPcmUnitTest(PcmUnitTest test, const quint8 *bytes);

enum class PcmScanMode { Extraction, Index };
// Extraction up to 104857600 bytes and from 3221225472 on, index between.
PcmScanMode PcmScanModeForSize(quint64 size);

struct PcmScanInput
{
    WindowReader *movie = nullptr;
    const StartTable *videoTable = nullptr;
    QByteArray parameterSets;          // "/Indexing"
    RebuildOutput *videoOut = nullptr; // the video stream, holding the parameter sets
    RebuildOutput *soundOut = nullptr; // "/Audio.pcm"
    const std::atomic<bool> *stop = nullptr;
    // Progress in percent of the movie, called when it changes.
    std::function<void(quint32 percent)> progress;
};

struct PcmScanResult
{
    bool stopped = false;
    bool firstUnitFound = false;
    quint64 unitsWritten = 0;   // units appended to the video stream
    quint64 stretchesWritten = 0;
    quint64 soundBytes = 0;
    quint64 runsEnded = 0;
    // Index mode: the lines written.
    quint64 videoLines = 0;
    quint64 zeroLines = 0;
    quint64 soundLines = 0;
};

// Extraction mode over the whole movie; the outputs stay open. A stop ends
// the scan (stopped set).
PcmScanResult ExtractHevcPcmStreams(const PcmScanInput &input);

// Index mode over the whole movie: "AVC(Vide)" lines for the units (from
// their length field, 4 bytes longer than the unit), "Zero(Zero)" lines
// for the zeros after a run and "AAC(soun)" lines for the sound between
// two runs, in file order, through `log`; the outputs of the input are not
// used. The file's last unit and a last stretch that no unit closes get
// no line. A stop ends the scan with the lines so far.
PcmScanResult IndexHevcPcmSamples(const PcmScanInput &input, IndexLogWriter &log);

// The split of an H.264 movie with PCM sound, the same shape: the units a
// record finds, each followed through its length field while the unit
// behind passes IsAvcUnitStart, go to the Annex B stream (the parameter
// sets again before every run but the first), the bytes between two runs
// to the PCM stream; a stretch that meets an atom or a filler block, or
// the end of the file, is dropped.
PcmScanResult SplitVideoAndPcm(const PcmScanInput &input);

// A delimiter of length 2 (09), or a length whose first byte is 0 and a
// slice, SEI, IDR slice or parameter-set header byte (01 06 21 25 27 28
// 41 61 65 68): 5 bytes, a unit's length field and its header byte.
bool IsAvcUnitStart(const quint8 *bytes);

// Whether the `length` bytes at `at` can be a unit's payload: the
// encoder's emulation prevention leaves no 00 00 00, 00 00 01 or 00 00 02
// inside a unit. A length read out of sound data spans the next picture's
// length fields (00 00 00 02 09 of its delimiter) when it reaches past the
// sound, so it fails this.
bool AvcPayloadIsClean(WindowReader &file, quint64 at, quint64 length);
