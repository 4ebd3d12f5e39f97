// How the readers hand a found file's data to whoever wants it (a hasher, a
// saver): the bytes in file order to a sink, and a report of how the walk
// over the source ended, so that a caller can tell a whole file from one
// cut short.
#pragma once

#include <QtGlobal>

#include <functional>

// Gets the next `bytes` of the file; answers false to stop the walk.
using ContentSink = std::function<bool(const quint8 *data, quint32 bytes)>;

struct ContentFeedResult
{
    quint64 fed = 0;                // bytes handed to the sink
    quint64 unreadableSectors = 0;  // still unreadable after the sector-by-sector retry (fed as zeros)
    bool stopped = false;           // the sink stopped the walk before the end
    const char *broken = nullptr;   // why the data could not be walked whole, else null

    bool Whole() const { return !stopped && !broken && unreadableSectors == 0; }
    // Hands `bytes` to the sink and counts them; false when the sink stopped
    // the walk while `left` bytes were still to come after these.
    bool Feed(const ContentSink &sink, const quint8 *data, quint32 bytes, quint64 left)
    {
        if (bytes == 0)
            return true;
        fed += bytes;
        if (sink(data, bytes))
            return true;
        stopped = left > 0;
        return false;
    }
    ContentFeedResult &Broken(const char *why)
    {
        broken = why;
        return *this;
    }
};
