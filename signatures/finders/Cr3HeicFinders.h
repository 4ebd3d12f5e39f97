// Size finders of two still-picture formats built from ISO base media boxes:
// Canon CR3 raw files (id 270) and HEIC pictures (id 251). Both read four
// sectors at a time and, besides the size, take the camera's make, model and
// recording time from the EXIF data they hold.
#pragma once

#include <QtGlobal>

class RawFileSys;
class SizeFinderRegistry;
struct FoundEntry;

// CR3: "ftyp" with major brand "crx "; the Canon boxes at their fixed places
// give the camera text, the dimensions and the thumbnail ([2], [3]) and
// preview ([0], [1]) pictures; the size is the end of the top-level boxes.
// True once the brand is confirmed.
bool GetCr3Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);

// HEIC: "ftyp" with major brand "heic"; metadata first or media data first.
// True once the brand is confirmed.
bool GetHeicSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);

void RegisterCr3HeicFinders(SizeFinderRegistry &registry);
