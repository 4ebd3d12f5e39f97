// Size finders of audio files: WAV, AIFF/AIFC, AU, the RPS form, Standard
// MIDI, Ogg (Vorbis and Speex, video, Opus), MP3, bare MPEG audio frames, AAC
// in ADTS form, RealAudio and an audio project file; with the MPEG audio
// frame-header checks.
//
// Positions are byte offsets from byte 0 of the start sector.
#pragma once

#include <QtGlobal>

class RawFileSys;
class SizeFinderRegistry;
struct FoundEntry;

// The MPEG audio frame header (four bytes, big-endian): 11 sync bits, a
// known version, a layer, a bitrate index other than 0 and 15, a sample-rate
// index other than 3 and an emphasis other than 2.
bool IsMpegAudioHeaderValid(quint32 header);
// Its bitrate in kbit/s (ISO/IEC 11172-3 and 13818-3); 0 for index 0 and 15.
quint32 GetMpegAudioBitrate(quint32 header);
// Its sample rate in Hz; 0 for the reserved index.
quint32 GetMpegAudioSampleRate(quint32 header);
// Its frame length in bytes, padding included; 0 when the rate is unknown.
quint32 GetMpegAudioFrameLength(quint32 header);

bool GetWavSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool GetAiffSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetAuSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool GetRpsSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool GetMidiSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetOggSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetOgmSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool GetOpusSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetMp3Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetMpegAudioSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
bool GetAacSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag,
                quint32 maximumKb);
bool GetRealAudioSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool GetPtfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);

void RegisterAudioFinders(SizeFinderRegistry &registry);
