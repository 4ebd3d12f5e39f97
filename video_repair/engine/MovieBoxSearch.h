// Where the ISO BMFF road finds the movie box ("moov") and its movie header
// ("mvhd"): first a walk over the top-level boxes, then, when the walk did
// not meet the box, searches of bounded windows near the end and at the
// start of the file. The damaged video is searched in its last 4 MiB and
// its first MiB; a reference, whose movie box the repair needs, in its last
// 10 MiB and its first MiB. At the first "mvhd" of a movie box met the
// track analysis runs (the parse hook), and the search is over.
//
// Positions are those of a box's type; its 32-bit size lies 4 bytes before.
// Bytes past the end of the file read as zeros, which are no box type.
#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

class WindowReader;

struct MovieBoxFind
{
    bool found = false;  // a "moov" was met (parsed or not), or the "IMKH" mark
    bool imkh = false;   // the walk met "IMKH" in front of a box (damaged video only)
    bool parsed = false; // the parse hook ran
    bool stopped = false; // a stop ended the walk or a search
    quint64 movieBoxOffset = 0; // type position of the last "moov" met
    quint32 movieBoxSize = 0;
};

class MovieBoxSearch
{
public:
    struct Hooks
    {
        // Runs the track analysis at the "mvhd" type position `header` of
        // the movie box met last (`find`). Sets `*readOffset` to where the
        // analysis ended. Returns false when the file can no longer be read
        // (the reference analysis closes the reference).
        std::function<bool(quint64 header, const MovieBoxFind &find, quint64 *readOffset)> parse;
        std::function<void(quint32 range)> setRange;
        std::function<void(quint32 value)> setValue;
    };

    // Search steps between two progress values while the bar is still
    // below its range: one value per position would queue tens of
    // thousands of signals.
    static constexpr quint64 kProgressStep = 1000;

    MovieBoxSearch(WindowReader &file, const std::atomic<bool> *stop, Hooks hooks);

    // The damaged video: walk with the "IMKH" check, then the near-end
    // window (4 MiB before the end, at most 5242880 + 1 positions; range
    // 5000 below 3 MiB, else 50000) and, above 3 MiB, positions 0 to 1 MiB.
    MovieBoxFind Native();
    // The reference: walk, then the last 3 MiB (6 MiB above 2 GiB), the
    // last 10 MiB (with one step counter shared by the two, at most 6291456
    // and 10485760) and, above 3 MiB, positions 0 to 1 MiB without a stop.
    MovieBoxFind Reference();

    // The progress range the last search set (for the parse's value).
    quint32 Range() const { return m_range; }

private:
    enum class Outcome { Done, Parsed, Stopped, SourceGone };
    void Walk(bool native);
    // Steps at from, from+1, ... while the step counter stays at or below
    // `counterLimit` and the position at or below `lastPosition`.
    Outcome Search(quint64 from, quint64 counterLimit, quint64 lastPosition, bool progress, bool watchStop);
    bool Stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    bool Parse(quint64 header, quint64 *readOffset);

    WindowReader &m_file;
    const std::atomic<bool> *m_stop;
    Hooks m_hooks;
    MovieBoxFind m_find;
    bool m_sourceGone = false;
    quint64 m_counter = 0;
    quint32 m_range = 50000;
};
