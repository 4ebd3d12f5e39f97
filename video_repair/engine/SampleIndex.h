// The sample index of an H.264 movie with little-endian PCM sound ("sowt")
// whose movie box is lost, guided by the start records of a reference of
// the same camera: every length-prefixed unit whose first 3 bytes are in
// the table, and whose successor looks like a unit, becomes a video
// record; the bytes between two runs of units a sound record; stretches
// of zeros after a run a filler record (never read back).
//
// The table is searched through one cursor that carries over from one
// search to the next (the first unit search resets it after every miss),
// so the order of the records decides which start is found first.
#pragma once

#include <QtGlobal>

class StartTable;
class WindowReader;
struct IndexScanSink;

struct SampleIndexCounts
{
    bool firstUnitFound = false;
    quint64 videoRecords = 0;
    quint64 soundRecords = 0;
    quint64 zeroRecords = 0;
};

// The first unit is looked for in the first 10 MiB only: a delimiter
// (00 00 00 02 09) when the table's first record opens with 09, else a
// record whose unit is followed by another. Records go to `sink` in file
// order; a record that cannot be written ends the index (false). A stop
// ends it with the records so far. An empty table finds nothing.
bool IndexDamagedSamples(WindowReader &video, const StartTable &table, const IndexScanSink &sink,
                         SampleIndexCounts *counts = nullptr);
