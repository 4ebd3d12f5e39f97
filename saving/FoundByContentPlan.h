// Where the bytes of a file found by its content lie on the source: one run
// from its start sector, or the parts of a movie whose header and media
// data were found apart (its FoundVideoRecord).
#pragma once

#include <QtGlobal>

#include <utility>
#include <vector>

struct FoundEntry;

// One run of a copy plan: first sector on the source, bytes.
using ByteRun = std::pair<qint64, quint64>;

// The runs of `entry` in file order for a source of `sectorBytes` sectors
// ending at `sourceEnd` (0: no known end). An entry whose key names a
// joined movie of layout 1, 2, 4 or 5 gives that movie's parts (and none
// when all its parts lie outside the source); any other entry, also one
// whose key is missing from GlobalApp::FoundVideoIndex, its size from its
// start sector.
std::vector<ByteRun> FoundByContentPlan(const FoundEntry &entry, quint32 sectorBytes, qint64 sourceEnd);

// The first bytes of an embedded preview put right by the photo's format
// (`nameTail`: the last four characters of the photo's name): a raw photo of
// one maker stores the JPEG's first byte as 0xEE, of another the start
// marker one byte late.
void RepairPreviewStart(quint8 *data, quint64 bytes, const QString &nameTail);
