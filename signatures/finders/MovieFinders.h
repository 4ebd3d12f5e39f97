// Size finders of the ISO base media movies: QuickTime (ids 50-58, 126 and,
// with Blackmagic raw samples allowed, 269) and the MP4 family (ids 33, 49,
// 59, 60, 268), with the stage that records a movie whose parts lie apart on
// removable media for the joining passes after the scan.
//
// Positions are byte offsets from byte 0 of the start sector. Box sizes are
// big-endian; a size of 1 announces a 64-bit size after the type.
#pragma once

#include <QtGlobal>

class RawFileSys;
class SizeFinderRegistry;
struct FoundEntry;

// MP4 variants: which brand families a type accepts.
enum Mp4Variant : quint8 {
    Mp4VariantMp4 = 0,  // id 49
    Mp4VariantM4a = 1,  // id 33
    Mp4VariantM4v = 2,  // id 59
    Mp4Variant3gp = 3,  // id 60
    Mp4VariantAny = 10, // id 268: every family
};

// QuickTime: walks the top-level boxes from the "ftyp" (brand "qt  " at 8 or
// 16) or, without one, from the matched box; reads the movie header for the
// duration, Blackmagic raw sample formats (refused unless `brawFlag`) and
// Canon camera tags; the title from "udta". With `removable` set a movie
// whose chunks do not look like media data goes to the fragmented stage.
// Never sets the skip flag.
bool GetMovSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 brawFlag,
                quint8 removable, quint8 *skipFlag);

// MP4 family: the brand family must be one `variant` takes; the size is the
// end of the last of the known top-level boxes.
bool GetMp4Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant,
                quint8 removable);

// The fragmented-movie stage: records the movie in the found-movie list
// (header first, or media data first), sizes the part that lies together and
// gives the entry the record's key. True once the record is registered.
bool RecordQuickTimeMovie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector);
bool RecordMp4Movie(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 variant);

// The chunk check of removable media: the entries of the movie's first chunk
// table point at length-prefixed media units (a first byte of 0).
bool MovieChunksLookLikeMedia(RawFileSys &raw, quint8 drive, qint64 startSector);

void RegisterMovieFinders(SizeFinderRegistry &registry);
