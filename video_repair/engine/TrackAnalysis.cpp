#include "video_repair/engine/TrackAnalysis.h"

#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <limits>

namespace {

constexpr quint32 Code(const char (&s)[5])
{
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8)
        | quint32(quint8(s[3]));
}

constexpr quint32 kTrak = Code("trak");
constexpr quint32 kVmhd = Code("vmhd");
constexpr quint32 kMdhd = Code("mdhd");
constexpr quint32 kTkhd = Code("tkhd");
constexpr quint32 kStsd = Code("stsd");
constexpr quint32 kStts = Code("stts");
constexpr quint32 kStsc = Code("stsc");
constexpr quint32 kStsz = Code("stsz");
constexpr quint32 kCtts = Code("ctts");
constexpr quint32 kMdat = Code("mdat");
constexpr quint32 kJpeg = Code("jpeg");
constexpr quint32 kMp4v = Code("mp4v");
// What the window shows one byte before an "s263" entry whose 32-bit size
// is 101 (00 00 00 65 "s263").
constexpr quint32 kEs26 = Code("es26");
constexpr quint32 kHvc1 = Code("hvc1");
constexpr quint32 kHev1 = Code("hev1");
constexpr quint32 kTwos = Code("twos");
constexpr quint32 kSowt = Code("sowt");
constexpr quint32 kLpcm = Code("lpcm");

bool IsProRes(quint32 w)
{
    return w == Code("apch") || w == Code("apcn") || w == Code("apcs") || w == Code("apco") || w == Code("ap4h");
}

quint64 AddCapped(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

// The sample-entry type 16 bytes after an "stsd" type, when it reads as
// four printable characters.
QByteArray EntryType(WindowReader &file, quint64 stsdType)
{
    const quint8 *p = file.Peek(AddCapped(stsdType, 16), 4);
    for (int i = 0; i < 4; ++i)
        if (p[i] < 0x20 || p[i] > 0x7E)
            return {};
    return QByteArray(reinterpret_cast<const char *>(p), 4);
}

// The box whose size lies at `sizeField`, `size` bytes (zeros past the end).
QByteArray CopyBox(WindowReader &file, quint64 sizeField, quint32 size)
{
    QByteArray copy(int(size), '\0');
    file.Read(sizeField, copy.data(), size);
    return copy;
}

// Reads the values of a test at positions relative to the window's
// position; each read replaces the window the later tests look at, as the
// scans are defined.
struct Window
{
    WindowReader &file;
    quint32 w = 0;
    quint32 Read(quint64 position)
    {
        w = file.BigEndian32(position);
        return w;
    }
};

// The first entries of a "ctts" box whose entry count lies at T+8; moves
// the cursor over the entries read, as both scans do.
void ReadCompositionPattern(Window &win, quint64 t, quint64 *cursor, TrackAnalysis &a)
{
    a.m_CompositionPatternOffset = 0;
    a.m_CompositionEntryCount = win.Read(t + 8);
    if (a.m_CompositionEntryCount <= 1)
        return;
    a.m_HasCompositionOffsets = true;
    *cursor = t + 12;
    a.m_Composition1Count = win.Read(*cursor);
    a.m_Composition1Offset = win.Read(*cursor + 4);
    *cursor += 8;
    a.m_Composition2Count = win.Read(*cursor);
    a.m_Composition2Offset = win.Read(*cursor + 4);
    *cursor += 8;
    if (a.m_Composition2Count == 2) {
        a.m_CompositionPatternOffset = a.m_Composition2Offset;
    } else if (a.m_Composition2Count == 1) {
        a.m_Composition3Count = win.Read(*cursor);
        a.m_CompositionPatternOffset = win.Read(*cursor + 4);
    }
}

void ClearComposition(TrackAnalysis &a)
{
    a.m_CompositionEntryCount = 0;
    a.m_HasCompositionOffsets = false;
    a.m_Composition1Count = a.m_Composition1Offset = 0;
    a.m_Composition2Count = a.m_Composition2Offset = 0;
    a.m_Composition3Count = 0;
    a.m_CompositionPatternOffset = 0;
}

void ClearCodecFlags(TrackAnalysis &a)
{
    a.m_JpegVideo = a.m_Mpeg4In3gp = a.m_ProResVideo = a.m_HevcVideo = false;
    a.m_TwosAudio = a.m_SowtAudio = a.m_LpcmAudio = a.m_LpcmWithHevc = false;
}

// Both descriptions with their copies: a copy left from an earlier scan
// must never be written under a new size.
void ClearDescriptions(TrackAnalysis &a)
{
    a.m_VideoSampleDescSize = a.m_SoundSampleDescSize = 0;
    a.m_VideoSampleDesc.clear();
    a.m_SoundSampleDesc.clear();
    a.VideoEntryType.clear();
    a.SoundEntryType.clear();
}

// The codec kinds of a video section's sample entry.
void TestVideoEntry(quint32 w, bool threeGppInput, TrackAnalysis &a)
{
    if (w == kJpeg)
        a.m_JpegVideo = true;
    if (threeGppInput && (w == kMp4v || w == kEs26))
        a.m_Mpeg4In3gp = true;
    if (IsProRes(w))
        a.m_ProResVideo = true;
    if (w == kHvc1 || w == kHev1)
        a.m_HevcVideo = true;
}

// The tests of a sound section, the same in both scans but for the end at
// "stsz" (the own scan ends there after a video track, the reference scan
// while its video section is still open), the reference's parameter line
// and its "sowt" clearing the 3GP flag.
void TestSoundSection(Window &win, quint64 t, TrackAnalysis &a, int *sttsCount, bool *ended, bool ownScan,
                      IndexLogWriter *log, bool *threeGppInput)
{
    if (win.w == kStsd) {
        a.m_SoundSampleDescSize = win.Read(t - 4);
        a.SoundEntryType = EntryType(win.file, t);
        a.m_SoundSampleDesc.clear();
        if (a.m_SoundSampleDescSize < TrackAnalysis::kSoundDescLimit)
            a.m_SoundSampleDesc = CopyBox(win.file, t - 4, a.m_SoundSampleDescSize);
        a.m_SoundSampleRate = win.Read(t + 42);
    }
    if (win.w == kMdhd) {
        a.TimeScaleSound = win.Read(t + 16);
        if (log)
            log->WritePlain(QStringLiteral("TimeScaleSound"), a.TimeScaleSound);
    }
    if (win.w == kTwos)
        a.m_TwosAudio = true;
    if (win.w == kLpcm) {
        a.m_LpcmAudio = true;
        if (a.m_HevcVideo) {
            a.m_LpcmWithHevc = true;
            a.m_HevcVideo = false;
        }
    }
    if (win.w == kSowt) {
        a.m_SowtAudio = true;
        if (threeGppInput)
            *threeGppInput = false;
    }
    if (win.w == kStsz) {
        a.m_InSoundTrack = false;
        const quint32 e1 = win.Read(t + 16);
        const quint32 e2 = win.Read(t + 20);
        a.SoundChunkSizeHint = qint32(e1 == 4 ? e2 : e2 - 50);
        if (ownScan && a.m_VideoHeaderSeen) {
            a.m_VideoHeaderSeen = false;
            *ended = true;
        } else if (!ownScan && a.m_InVideoTrack) {
            *ended = true;
        }
    }
    if (win.w == kStts) {
        a.SoundSampleDelta = win.Read(t + 16);
        ++*sttsCount;
    }
    if (win.w == kMdat)
        *ended = true;
}

// The first position from `from` below `limit` that holds "trak": outside
// a section nothing else acts, so the scans jump there at once.
quint64 NextTrack(WindowReader &file, quint64 from, quint64 limit, const std::atomic<bool> *stop)
{
    const qint64 at = file.FindFourBytes(from, limit, "trak", "trak", stop);
    return at < 0 ? limit : quint64(at);
}

} // namespace

bool TrackAnalysis::AnyCodecFlag() const
{
    return m_JpegVideo || m_Mpeg4In3gp || m_ProResVideo || m_HevcVideo || m_TwosAudio || m_SowtAudio || m_LpcmAudio
        || m_LpcmWithHevc;
}

QString TrackAnalysis::CodecSummary() const
{
    QStringList parts;
    if (!VideoEntryType.isEmpty())
        parts << QString::fromLatin1(VideoEntryType);
    if (!SoundEntryType.isEmpty())
        parts << QString::fromLatin1(SoundEntryType);
    return parts.isEmpty() ? QStringLiteral("?") : parts.join(QStringLiteral(" + "));
}

quint64 ScanOwnTracks(WindowReader &file, quint64 movieHeader, quint32 movieBoxSize, bool threeGppInput,
                      const std::atomic<bool> *stop, TrackAnalysis &a, bool *scanned)
{
    const quint32 soundRate = a.m_SoundSampleRate;
    const bool hasSound = a.ReferenceHasSound;
    a = TrackAnalysis();
    a.m_SoundSampleRate = soundRate;
    a.ReferenceHasSound = hasSound;

    const quint64 size = file.Size();
    quint64 cursor = AddCapped(movieHeader, 24);
    a.m_AnalysisStart = cursor;
    *scanned = movieBoxSize < size;
    if (!*scanned)
        return cursor;

    // The scan counts the positions it has passed off the file size; the
    // "ctts" test compares against what is left.
    quint64 sizeLeft = size;
    int sttsCount = 0;
    bool ended = false;
    Window win{file};
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    while (cursor < size && !ended && !stopped()) {
        if (!a.m_InVideoTrack && !a.m_InSoundTrack) {
            const quint64 next = NextTrack(file, cursor, size, stop);
            sizeLeft -= qMin(sizeLeft, next - cursor);
            cursor = next;
            if (cursor >= size)
                break;
        }
        win.w = file.BigEndian32(cursor);
        if (win.w == kTrak) {
            a.m_TrackOffset = cursor;
            const qint64 header = file.FindFourBytes(cursor, size, "vmhd", "smhd", stop);
            if (header < 0)
                break;
            win.w = file.BigEndian32(quint64(header));
            if (win.w == kVmhd)
                a.m_VideoHeaderSeen = a.m_InVideoTrack = true;
            else
                a.m_InSoundTrack = true;
            // The track and media headers lie before "vmhd"/"smhd": the
            // track is scanned again from its type on, with the section open.
            cursor = a.m_TrackOffset + 4;
        }
        const quint64 t = cursor;

        if (a.m_InVideoTrack) {
            if (win.w == kMdhd)
                a.VideoTimeScale = win.Read(t + 16);
            TestVideoEntry(win.w, threeGppInput, a);
            if (win.w == kMdat)
                ended = true;
            if (win.w == kStsc) {
                if (a.VideoSampleDelta == 0) {
                    const quint32 s = win.Read(t - 4);
                    if (win.Read(t + s) == kStts)
                        a.VideoSampleDelta = win.Read(t + s + 16);
                }
                a.m_InVideoTrack = false;
            }
            if (win.w == kTkhd) {
                a.FrameWidth = win.Read(t + 78);
                a.FrameHeight = win.Read(t + 82);
            }
            if (win.w == kStsd) {
                a.m_VideoSampleDescSize = win.Read(t - 4);
                a.VideoEntryType = EntryType(file, t);
                if (a.m_VideoSampleDescSize < TrackAnalysis::kOwnVideoDescLimit)
                    a.m_VideoSampleDesc = CopyBox(file, t - 4, a.m_VideoSampleDescSize);
            }
            if (win.w == kStts) {
                if (sttsCount == 2) {
                    ended = true;
                } else {
                    a.VideoSampleDelta = win.Read(t + 16);
                    ++sttsCount;
                }
            }
            if (win.w == kCtts) {
                const quint32 s = win.Read(t - 4);
                // The four bytes at T+s-4 are the size field of the box
                // after "ctts"; they never spell "stsc", so the section
                // ends here whenever that field lies inside the file.
                if (t + s - 4 < sizeLeft && win.Read(t + s - 4) != kStsc)
                    a.m_InVideoTrack = false;
                ReadCompositionPattern(win, t, &cursor, a);
            }
        }

        if (a.m_InSoundTrack) {
            a.ReferenceHasSound = true;
            TestSoundSection(win, t, a, &sttsCount, &ended, true, nullptr, nullptr);
        }
        ++cursor;
        if (sizeLeft > 0)
            --sizeLeft;
    }
    return cursor;
}

quint64 ScanReferenceTracks(WindowReader &file, quint64 movieHeader, quint32 movieBoxSize, bool *threeGppInput,
                            IndexLogWriter *log, TrackAnalysis &a, bool *scanned)
{
    a.m_InVideoTrack = a.m_InSoundTrack = false;
    ClearCodecFlags(a);
    ClearComposition(a);
    ClearDescriptions(a);
    a.m_TrackOffset = 0;
    a.TimeScaleSound = 0;
    a.SoundSampleDelta = 0;

    quint64 cursor = AddCapped(movieHeader, 24);
    a.m_AnalysisStart = cursor;
    *scanned = movieBoxSize < file.Size();
    if (!*scanned)
        return cursor;

    // The scan ends past the movie box (it does not look at a stop).
    const quint64 last = AddCapped(cursor, movieBoxSize);
    int sttsCount = 0;
    bool ended = false;
    Window win{file};
    while (cursor <= last && !ended) {
        if (!a.m_InVideoTrack && !a.m_InSoundTrack) {
            cursor = NextTrack(file, cursor, AddCapped(last, 1), nullptr);
            if (cursor > last)
                break;
        }
        win.w = file.BigEndian32(cursor);
        if (win.w == kTrak) {
            const quint32 s = file.BigEndian32(cursor - 4);
            a.m_TrackOffset = cursor;
            const quint64 trackEnd = AddCapped(cursor, s);
            const qint64 header = file.FindFourBytes(cursor, trackEnd, "vmhd", "smhd");
            if (header < 0) {
                // A track of neither kind: the scan goes on with the box
                // after it.
                cursor = qMax(trackEnd, cursor + 1);
                continue;
            }
            win.w = file.BigEndian32(quint64(header));
            if (win.w == kVmhd) {
                a.m_InVideoTrack = true;
            } else {
                a.m_InSoundTrack = true;
                a.ReferenceHasSound = true;
            }
            cursor = a.m_TrackOffset + 4;
        }
        const quint64 t = cursor;

        if (a.m_InVideoTrack) {
            if (win.w == kMdhd)
                a.VideoTimeScale = win.Read(t + 16);
            TestVideoEntry(win.w, *threeGppInput, a);
            if (win.w == kMdat)
                ended = true;
            if (win.w == kTkhd) {
                a.FrameWidth = win.Read(t + 78);
                a.FrameHeight = win.Read(t + 82);
                if (log) {
                    log->WritePlain(QStringLiteral("FrameWidth"), a.FrameWidth);
                    log->WritePlain(QStringLiteral("FrameHeight"), a.FrameHeight);
                }
            }
            if (win.w == kStsd) {
                a.m_VideoSampleDescSize = win.Read(t - 4);
                a.VideoEntryType = EntryType(file, t);
                a.m_VideoSampleDesc.clear();
                if (a.m_VideoSampleDescSize <= TrackAnalysis::kReferenceVideoDescLimit)
                    a.m_VideoSampleDesc = CopyBox(file, t - 4, a.m_VideoSampleDescSize);
            }
            if (win.w == kStsc)
                a.m_InVideoTrack = false;
            if (win.w == kStts) {
                a.VideoSampleDelta = win.Read(t + 16);
                a.m_InVideoTrack = false;
                if (sttsCount == 1)
                    ended = true;
                else
                    sttsCount = 1;
            }
            if (win.w == kCtts)
                ReadCompositionPattern(win, t, &cursor, a);
        }

        if (a.m_InSoundTrack)
            TestSoundSection(win, t, a, &sttsCount, &ended, false, log, threeGppInput);
        ++cursor;
    }
    return cursor;
}

void ThreadVideoRepair::AnalyseOwnTracks(WindowReader &input)
{
    bool scanned = false;
    m_ReadOffset = ScanOwnTracks(input, m_ReadOffset, m_MovieBoxSize, gVideoRepair.ThreeGppInput,
                                 &gVideoRepair.RepairStopRequested, m_Analysis, &scanned);
    if (scanned)
        gVideoRepair.RepairSucceeded = true;
}

bool ThreadVideoRepair::AnalyseReferenceTracks(WindowReader &reference)
{
    bool scanned = false;
    bool threeGpp = gVideoRepair.ThreeGppInput;
    IndexLogWriter log(m_LogFile, m_IndexKey);
    m_ReadOffset = ScanReferenceTracks(reference, m_ReadOffset, m_MovieBoxSize, &threeGpp,
                                       m_LogFile.IsOpen() ? &log : nullptr, m_Analysis, &scanned);
    gVideoRepair.ThreeGppInput = threeGpp;
    if (!scanned)
        return false;
    gVideoRepair.RepairSucceeded = true;
    m_ReferenceFile.Close();
    return true;
}
