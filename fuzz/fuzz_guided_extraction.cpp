// The H.264 route over arbitrary bytes. First byte: bit 0 sound, bit 1 the
// rest is a reference to scan (else a damaged movie to extract from);
// bits 2-4 the count of audio records (3 bytes each) that follow; bit 5
// sound at 48 kHz, whose frames are read through their syntax (each frame
// written must then read as exactly one), else at a rate that is not. Movies
// get a box prefix ("ftyp", "mdat") in front, so the extraction starts at
// once. Nothing may crash or hang; the streams must be whole: ADTS frames
// back to back, or 7 bytes FF.
#include "VideoRebuildFuzzJob.h"
#include "core/ByteOrder.h"
#include "tests/video_repair/engine/GuidedExtractionRun.h"
#include "video_repair/engine/AacFrameSyntax.h"
#include "video_repair/engine/AvcAacRoute.h"
#include "video_repair/engine/WindowReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void ScanReference(const uint8_t *data, size_t size, bool sound)
{
    static VideoRebuildFuzzJob fuzz;
    fuzz.Begin(QStringLiteral("fuzz.mp4"));
    fuzz.job.m_Analysis = TrackAnalysis();
    fuzz.job.m_Analysis.ReferenceHasSound = sound;
    WindowReader reference(data, size);
    {
        AvcAacRoute route(fuzz.job);
        if (route.ScanReference(reference) && route.BuildVideoTable() && route.ScanReferenceAudio(reference)
            && route.m_Facts.HasSoundTrack)
            route.BuildAudioTable();
    }
    if (fuzz.Output(StreamRoute::kIndexing) != fuzz.Output(AvcAacRoute::kVideoStream))
        std::abort();
    for (const QString &records : {StreamRoute::kVideoRecords, StreamRoute::kAudioRecords})
        if (fuzz.Output(records).size() % 3 != 0)
            std::abort();
    fuzz.End();
}

// ADTS frames back to back, each as long as its header says; with
// `readRate`, each payload one whole frame of that rate.
bool WholeFrames(const QByteArray &audio, quint32 readRate)
{
    if (audio == QByteArray(7, '\xFF'))
        return true;
    for (int at = 0; at < audio.size();) {
        const auto *h = reinterpret_cast<const quint8 *>(audio.constData() + at);
        if (audio.size() - at < 7 || h[0] != 0xFF || (h[1] & 0xF0) != 0xF0)
            return false;
        const int length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
        if (length < 7 || length > audio.size() - at)
            return false;
        if (readRate != 0 && !WholeAacFrame(h + 7, length - 7, readRate, 2))
            return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool sound = data[0] & 1;
    if (data[0] & 2) {
        ScanReference(data + 1, size - 1, sound);
        return 0;
    }
    const size_t records = (data[0] >> 2) & 7;
    if (size < 1 + 3 * records + 2)
        return 0;
    const QByteArray table(reinterpret_cast<const char *>(data + 1), int(3 * records));
    const quint32 average = ReadBigEndian16(data + 1 + 3 * records);
    const size_t at = 1 + 3 * records + 2;
    QByteArray movie = QByteArray("\x00\x00\x00\x10" "ftypisom\x00\x00\x00\x00\x00\x00\x00\x00mdat", 24);
    movie += QByteArray(reinterpret_cast<const char *>(data + at), int(size - at));
    const quint32 rate = (data[0] & 0x20) ? 48000 : kRunSoundRate;
    const GuidedStreams out = RunGuidedExtraction(movie, table, sound, average, false, rate);
    if (sound && !WholeFrames(out.audio, rate == kRunSoundRate ? 0 : rate))
        std::abort();
    if (!sound && !out.audio.isEmpty())
        std::abort();
    return 0;
}
