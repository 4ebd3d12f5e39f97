// The windows of a deep scan that looks at every 512-byte unit of a volume
// in turn (the BTRFS and APFS deep passes), read ahead of the examination
// with the files of their free sectors sized there.
//
// While the scanning thread examines one window, a reading thread reads the
// next into a second buffer and sizes the files that may begin in its free
// sectors (SizingAhead), each on itself and on further threads (each part
// of the window's read, then each part of its free sectors, on one). The scanning thread takes the next
// window when it gets to it: read and sized already when it follows the one
// examined, else read (and sized) now. It examines every unit in order, as
// before, and under a SizingAhead::Scope of the window's finds its dispatch
// takes those of the sectors it identifies: what is found and in which
// order stays the scan's. Two windows are held at most; a stop request
// ends the sizing within a few hundred sectors.
#pragma once

#include "fs/common/SizingAhead.h"

#include <QtGlobal>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class WindowReadAhead
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        // Reads the window of `span` units from unit `start` and the units
        // after it up to `readUnits` into `buffer` (zeroed); false when the
        // window does not read. Called on the reading thread.
        virtual bool ReadWindow(quint64 start, quint64 span, quint64 readUnits, quint8 *buffer) = 0;
        // Reads `units` units from unit `start` (whole sectors) into
        // `buffer` (zeroed); false when they do not all read. Called on
        // several reading threads at once, on parts of one window.
        virtual bool ReadPart(quint64 start, quint64 units, quint8 *buffer) = 0;
        // The first unit at or after `unit` (below `end`, else `end`) where a
        // part may begin: the parts, each read on its own, give what the
        // window's one read gives; never less for a greater `unit`. Any unit
        // by default.
        virtual quint64 PartStart(quint64 unit, quint64 end) { Q_UNUSED(end); return unit; }
    };
    // Free sectors [first, end) of the engine's size, counted from the
    // volume's start.
    struct Range
    {
        qint64 first = 0;
        qint64 end = 0;
    };
    struct Layout
    {
        quint64 windowUnits = 0;  // units a window examines
        quint64 readUnits = 0;    // units read for one (the window and a look-ahead)
        quint64 totalUnits = 0;   // the volume's units
        quint32 unitsPerSector = 1;
        qint64 absoluteBase = 0;  // the volume's first sector on the source
    };

    // The reading threads a scan of a source that reads concurrently uses
    // (FreeClusterWalk's setting); 0: the scan reads on its own thread.
    static int Threads();

    // Null when there are no reading threads, no sizing, or the buffers
    // cannot be allocated.
    static std::unique_ptr<WindowReadAhead> Make(Host &host, SizingAhead *sizing, const Layout &layout,
                                                 std::vector<Range> free);
    // Waits for the reading thread.
    ~WindowReadAhead();
    WindowReadAhead(const WindowReadAhead &) = delete;
    WindowReadAhead &operator=(const WindowReadAhead &) = delete;

    // The window at unit `start` (a multiple of the window size): its
    // bytes (readUnits x 512, or fewer at the volume's end, zeros past what
    // was read) and the finds sized in it; false when it did not read. The
    // next window starts reading. Valid until the next call.
    bool Take(quint64 start, const quint8 **data, const SizingAhead::Finds **finds);

private:
    struct Window
    {
        std::unique_ptr<quint8[]> data;
        quint64 start = 0;
        bool valid = false;   // holds window `start` (or is being read for it)
        bool read = false;
        SizingAhead::Finds finds;
    };

    WindowReadAhead(Host &host, SizingAhead &sizing, const Layout &layout, std::vector<Range> free, int threads);
    void Start(Window &window, quint64 start);
    void Join();
    void Fill(Window &window);
    void SizeFree(Window &window, quint64 span);
    // Runs `run` for parts 0 to parts - 1, part 0 on this thread.
    static void RunParts(int parts, const std::function<void(int)> &run);

    Host &m_host;
    SizingAhead &m_sizing;
    const Layout m_layout;
    const std::vector<Range> m_free;
    const int m_threads;
    const quint32 m_sectorBytes;
    Window m_windows[2];
    int m_current = 0;
    std::thread m_reader;  // fills m_windows[1 - m_current]
};
