// Values at file offsets of a finder's window: a value whose bytes are not
// all in the window reads as 0 (or false), so offsets taken from the data
// never lead a finder outside what it read.
#pragma once

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "signatures/engine/SourceWindow.h"

#include <cstring>

inline bool FinderStopped() { return gApp.ScanStopRequested.load() != 0; }

inline quint8 ByteAt(const SourceWindow &w, quint64 at) { return w.Holds(at, 1) ? *w.At(at) : 0; }
inline quint16 Be16At(const SourceWindow &w, quint64 at) { return w.Holds(at, 2) ? ReadBigEndian16(w.At(at)) : 0; }
inline quint32 Be32At(const SourceWindow &w, quint64 at) { return w.Holds(at, 4) ? ReadBigEndian32(w.At(at)) : 0; }
inline quint16 Le16At(const SourceWindow &w, quint64 at) { return w.Holds(at, 2) ? ReadLittleEndian16(w.At(at)) : 0; }
inline quint32 Le32At(const SourceWindow &w, quint64 at) { return w.Holds(at, 4) ? ReadLittleEndian32(w.At(at)) : 0; }
// In the order of a TIFF byte-order mark: true for big-endian ("MM").
inline quint16 U16At(const SourceWindow &w, quint64 at, bool bigEndian)
{
    return bigEndian ? Be16At(w, at) : Le16At(w, at);
}
inline quint32 U32At(const SourceWindow &w, quint64 at, bool bigEndian)
{
    return bigEndian ? Be32At(w, at) : Le32At(w, at);
}
// Whether the `length` bytes at `at` are in the window and equal `bytes`.
inline bool BytesAt(const SourceWindow &w, quint64 at, const char *bytes, quint32 length)
{
    return w.Holds(at, length) && std::memcmp(w.At(at), bytes, length) == 0;
}
// The window holds `bytes` bytes at `at`, reading it there when it does not.
inline bool EnsureAt(SourceWindow &w, quint64 at, quint64 bytes)
{
    return w.Holds(at, bytes) || (w.LoadAt(at) && w.Holds(at, bytes));
}
