// Size finders of audio files: WAV, AIFF/AIFC, AU, the RPS form, Standard
// MIDI, Ogg (Vorbis and Speex, video, Opus), MP3, bare MPEG audio frames, AAC
// in ADTS form, RealAudio and an audio project file; with the MPEG audio
// frame-header checks.
//
// Positions are byte offsets from byte 0 of the start sector.
#pragma once

#include "core/MpegAudioHeader.h"

#include <QtGlobal>

class RawFileSys;
class SizeFinderRegistry;
struct FoundEntry;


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
