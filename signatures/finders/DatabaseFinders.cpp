// Size finders of databases and data files whose header states their
// length: SQLite (and the video-editor events kept in it), groupware and
// desktop databases, and HDF5 diffraction data.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/WindowValues.h"

namespace {

// An SQLite database: page size times page count. A stored page size of 1
// means 65,536; the product is formed in 64 bits (databases pass 4 GiB).
quint64 SqliteSize(const quint8 *header)
{
    const quint16 stored = ReadBigEndian16(header + 16);
    const quint64 pageSize = stored == 1 ? 65536 : stored;
    return pageSize * ReadBigEndian32(header + 28);
}

bool GetSqliteSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 64 * 1024);
    if (!w.Need(0, 32) || !w.Equals(0, "SQLite format 3\0", 16))
        return false;
    call.entry->size = SqliteSize(w.At(0)); // 0 pages: no file
    return true;
}

// A video-editor event database: SQLite with a binary property list at a
// fixed place.
bool GetFcpEventSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 64 * 1024);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "SQLite f", 8) || !BytesAt(w, 15958, "bplist", 6))
        return false;
    call.entry->size = SqliteSize(w.At(0));
    return true;
}

bool GetNsfSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 2 * call.engine.SectorBytes());
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\x1A\0\0\x04\0\0\x2B\0", 8) || !EnsureAt(w, 87, 4))
        return false;
    call.entry->size = Le32At(w, 87);
    return true;
}

// Desktop databases of versions 3.0, 5.0 and 7.0 (version 0, 1, 2): a block
// count in the header, or, where it is not set, 4096 sectors.
bool GetFileMakerSize(const SizeFinderCall &call, int version)
{
    static const char *const kVersions[] = {"3.0", "5.0", "7.0"};
    SourceWindow w(call, 0x3000);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\0\x01\0\0\0\x02\0\x01\0\x05\0\x02\0\x02\xC0", 15)
        || !BytesAt(w, 542, "Pro ", 4) || !BytesAt(w, 546, kVersions[version], 3))
        return false;
    const quint64 fallback = 4096ull * call.engine.SectorBytes();
    if (version < 2)
        call.entry->size = (Be16At(w, 2058) != 0) ? (quint64(Be32At(w, 2054)) + 2) * 1024 : fallback;
    else
        call.entry->size = (Be16At(w, 4108) != 0) ? (quint64(Be32At(w, 4104)) + 1) * 4096 : fallback;
    return true;
}

// HDF5 diffraction data (superblock version 0, 8-byte addresses): the root
// group's first link is named "cxi_version" or "entry_1"; the superblock
// states the end-of-file address.
bool GetCxiSize(const SizeFinderCall &call)
{
    const quint64 span = 8 * call.engine.SectorBytes();
    SourceWindow w(call, span);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\x89HDF\r\n\x1A\n", 8) || !BytesAt(w, 8, "\0\0\0\0\0\x08\x08\0", 8))
        return false;
    const quint64 heap = Le32At(w, 88);
    if (!BytesAt(w, heap, "HEAP", 4) || !w.Holds(heap + 24, 4))
        return false;
    const quint64 data = Le32At(w, heap + 24);
    SourceWindow names(call, span);
    if (!EnsureAt(names, data + 8, 12)
        || !(BytesAt(names, data + 8, "cxi_version\0", 12) || BytesAt(names, data + 8, "entry_1\0", 8)))
        return false;
    call.entry->size = Le32At(w, 40);
    return true;
}

} // namespace

void RegisterDatabaseFinders(SizeFinderRegistry &registry)
{
    registry.Register(243, GetSqliteSize);
    registry.Register(242, GetFcpEventSize);
    registry.Register(165, GetNsfSize);
    for (int version = 0; version < 3; ++version)
        registry.Register(quint16(127 + version),
                          [version](const SizeFinderCall &c) { return GetFileMakerSize(c, version); });
    registry.Register(236, GetCxiSize);
}
