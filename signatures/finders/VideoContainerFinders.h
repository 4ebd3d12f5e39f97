// Size finders of video and multimedia containers: AVI and DivX (RIFF), ASF,
// Matroska, Flash video, MPEG program and elementary streams, DVD video
// objects, Sofdec streams, BDAV transport streams, camcorder clip
// information (MOI), MXF and RealMedia.
//
// Positions are byte offsets from byte 0 of the start sector. A finder reads
// whole-sector windows of its own size at the places the container's own
// structures point to.
#pragma once

#include <QtGlobal>

class RawFileSys;
class SizeFinderRegistry;
struct FoundEntry;

// AVI (id 47): the RIFF chunks from 12 on, an OpenDML "RIFF"/"AVIX" extension
// right after them included; the detail text is height x width.
bool GetAviSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
// DivX (id 64): an AVI whose first stream handler is DIVX, divx or xvid,
// sized up to its index chunk.
bool GetDivxSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
// ASF (ids 36, 48): the File Properties size; the Codec List's entry count
// tells audio (rule 1: one codec) from video (rule 0).
bool GetAsfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 codecRule);
// Matroska (id 62): the Segment's size; a duration text from the Info.
bool GetMkvSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
// Flash video (id 84): the tags.
bool GetFlvSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
// MPEG-1/2 program stream (pack start) or elementary video stream
// (sequence header) (ids 68, 69).
bool GetMpegSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
// DVD video object (ids 67, 253-255): MPEG-2 packs and packets.
bool GetVobSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
// Sofdec stream (ids 241, 252): 2048-byte packs.
bool GetSfdSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
// BDAV transport stream (ids 63, 271): 192-byte packets with rising arrival
// time stamps.
bool GetMtsSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
// Camcorder clip information (id 66): size and recording date.
bool GetMoiSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
// MXF (id 61): the KLV items (BER lengths of every form).
bool GetMxfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag);
// RealMedia (id 42): the chunks up to the index; duration and date texts.
bool GetRealMediaSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);

void RegisterVideoContainerFinders(SizeFinderRegistry &registry);
