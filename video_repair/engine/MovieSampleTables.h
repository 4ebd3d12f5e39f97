// The sample tables a damaged movie may still carry in its own movie box:
// zeros inside the media data leave "stts", "ctts", "stsc", "stsz" and
// "stco"/"co64" whole, and they give every sample's place, size and time,
// including those of the samples the damage destroyed.
//
// Everything read is outside input: every box must lie inside its parent
// and the file, every count must fit the bytes of its table, and samples
// whose chunk offsets or sizes run past the file's end are refused. A
// track whose tables disagree (the chunks hold fewer samples than "stsz"
// counts, "stts" times fewer) is left out whole.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <vector>

class WindowReader;

struct TableSample
{
    quint64 offset = 0;
    quint32 size = 0;
    quint64 decodeTime = 0;      // in the track's time scale
    qint64 compositionOffset = 0; // "ctts"; 0 without one
};

struct TableTrack
{
    QByteArray handler; // "vide", "soun", ...
    quint32 timeScale = 0; // "mdhd"
    std::vector<TableSample> samples;
};

struct MovieSampleTables
{
    std::vector<TableTrack> tracks;
    // The first track of `handler`; nullptr when there is none.
    const TableTrack *Find(const char *handler) const;
};

// Reads the movie box reached by the top-level box walk of `movie` (at
// most `limitBytes` of it); when the walk reaches none (the head of the
// file is damaged), the last "moov" box of the file that gives a whole
// track. False with `why` when there is none or no track of it gives a
// consistent table; `tables` is then empty. `stop` ends the search.
bool ReadMovieSampleTables(WindowReader &movie, MovieSampleTables *tables, QString *why,
                           quint64 limitBytes = quint64(64) << 20, const std::atomic<bool> *stop = nullptr);
