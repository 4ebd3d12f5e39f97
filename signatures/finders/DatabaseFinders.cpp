// Size finders of database files whose header states their length.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"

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

} // namespace

void RegisterDatabaseFinders(SizeFinderRegistry &registry)
{
    registry.Register(243, GetSqliteSize);
}
