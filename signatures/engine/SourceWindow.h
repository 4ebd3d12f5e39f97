// A size finder's view of the file that begins at its start sector: whole
// source sectors read into one buffer at file offsets, reloaded where the
// finder moves on. Offsets are bytes from the file's first byte.
//
// A window made with Fill::InSteps reads a first step of its capacity and
// the rest as far as it is asked for: Holds, Need, Equals, Find,
// FindInBuffer and InBuffer read on when the bytes they look at lie within
// the capacity but past what is in memory, and End() and Data() read the
// whole load. Every answer is the one a whole read of the capacity gives;
// only what At() points at must first be asked through Holds or Need. Made
// for finders that search a big window for an end marker that mostly lies
// near the file's start.
//
// The buffer is lent by the engine (RawFileSys::SpareBuffers) and given back
// when the window goes, so the big single reads of the finders (up to 20
// MiB) allocate once per engine, not once per file. Its size is fixed by the
// finder, never by a field of the data. A lent buffer keeps what the last
// window read until a load overwrites or clears it, so that a window loaded
// whole after another is not cleared in between.
#pragma once

#include "core/PageAlignedBytes.h"

#include <QtGlobal>

#include <vector>

class RawFileSys;
struct SizeFinderCall;

class SourceWindow
{
public:
    enum class Fill { Whole, InSteps };
    // `capacity` is rounded up to whole sectors (at least one).
    SourceWindow(RawFileSys &raw, quint8 drive, qint64 startSector, quint64 capacity, Fill fill = Fill::Whole);
    SourceWindow(const SizeFinderCall &call, quint64 capacity, Fill fill = Fill::Whole);
    ~SourceWindow();
    SourceWindow(const SourceWindow &) = delete;
    SourceWindow &operator=(const SourceWindow &) = delete;

    // Reads the window from the sector that holds `offset` on. Near the end
    // of the source, or over unreadable sectors, as many whole sectors as
    // can be read from there are kept; false when not even the first one
    // can (the window is then empty). Bytes past what was read are zero.
    bool LoadAt(quint64 offset);
    // Whether the bytes [offset, offset + bytes) are in the window (read on
    // first when they lie past what is in memory of a load made in steps).
    bool Holds(quint64 offset, quint64 bytes) const
    {
        if (offset >= begin_ && offset <= end_ && bytes <= end_ - offset)
            return true;
        return !whole_ && ReadOnFor(offset, bytes) && offset <= end_ && bytes <= end_ - offset;
    }
    // Holds, after reloading at `offset` when they are not; false when they
    // cannot be had (a failed read, the source's end, or more bytes than the
    // window takes).
    bool Need(quint64 offset, quint64 bytes);
    // The byte at `offset`; only valid while Holds(offset, 1).
    const quint8 *At(quint64 offset) const { return buffer_.get() + (offset - begin_); }
    // Whether the `bytes` bytes at `offset` are `text` (reloading as Need).
    bool Equals(quint64 offset, const char *text, quint32 bytes);

    // The whole buffer from Begin() on: Capacity() bytes, zero past End()
    // once a load was made.
    const quint8 *Data() const
    {
        ReadWhole();
        return buffer_.get();
    }
    quint64 Begin() const { return begin_; }
    // The end of what the load read (read whole first).
    quint64 End() const
    {
        ReadWhole();
        return end_;
    }
    // The end of what is in memory so far: End() once the load is whole.
    quint64 InMemory() const { return end_; }
    // Whether the load is read as far as it goes.
    bool Whole() const { return whole_; }
    // Reads the next step of a load made in steps; false when it was whole.
    bool ReadMore() const;
    quint64 Capacity() const { return capacity_; }
    quint32 SectorBytes() const { return sectorBytes_; }
    // The first byte past the buffer's capacity from the last load on, read
    // or not: what a fixed read of Capacity() bytes would have covered.
    quint64 LoadLimit() const { return begin_ + capacity_; }

    // The first position in [from, limit) at which `needle` begins, reading
    // windows as it goes; -1 when there is none before the limit or the
    // source's end, or when a read fails (then *failed is set, when given).
    qint64 Find(quint64 from, quint64 limit, const char *needle, quint32 length, bool *failed = nullptr);

    // As Find, but within the buffer as loaded (zeros past End()), without
    // reading: for the finders that read one big block and scan it. Nothing
    // is found before the first load.
    qint64 FindInBuffer(quint64 from, quint64 limit, const char *needle, quint32 length) const;
    // FindInBuffer for a needle whose last byte is not zero, but the part
    // of a load made in steps that lies past what is in memory is searched
    // first where the source's sectors are held in memory already (a
    // parallel scan's runs), in place: the window reads on only as far as
    // the needle is asked for past the held sectors, not over them.
    qint64 FindAhead(quint64 from, quint64 limit, const char *needle, quint32 length);
    // Whether `text` stands at `offset` within the buffer as loaded (false
    // before the first load).
    bool InBuffer(quint64 offset, const char *text, quint32 length) const;

private:
    // A load made in steps: reads on until `bytes` from the load's start
    // are in memory (a step more at least), or the load is whole. False
    // when it already was.
    bool ReadOn(quint64 bytes);
    // ReadOn for the bytes [offset, offset + bytes), when they lie within
    // the load's capacity; false otherwise.
    bool ReadOnFor(quint64 offset, quint64 bytes) const;
    void ReadWhole() const
    {
        if (!whole_)
            const_cast<SourceWindow *>(this)->ReadOn(capacity_);
    }
    // Reads the load from its first sector as one request, then in pieces
    // up to the first sector that cannot be read.
    bool ReadAll(qint64 sector);
    // The load is whole with `read` bytes in memory: clears the rest.
    void Finish(size_t read);

    RawFileSys &raw_;
    quint8 drive_;
    qint64 startSector_;
    quint32 sectorBytes_;
    PageAlignedBlock buffer_;
    size_t bufferSize_ = 0;
    size_t capacity_ = 0; // the part of the buffer this window uses
    quint64 begin_ = 0;
    quint64 end_ = 0;
    size_t dirty_ = 0;  // bytes from the start that may not be zero, within the capacity
    size_t beyond_ = 0; // the same past the capacity (a bigger window's), else 0
    bool loaded_ = false;
    bool steps_ = false; // made with Fill::InSteps
    bool whole_ = true;  // the load is read as far as it goes (no load counts as whole)
};
