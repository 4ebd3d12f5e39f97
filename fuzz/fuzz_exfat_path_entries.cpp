// The two parsers the exFAT location scan walks a path with, on arbitrary
// bytes: in-use entry sets read at every 32-byte slot of a folder, and an
// up-case table expanded. A set must stay inside the buffer and its name
// within NameLength; the table always has 65536 entries; nothing may crash.
#include "fs/fat/ExFatRecords.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 18))
        return 0;
    ExFatLiveEntrySet set;
    for (size_t at = 0; at < size; at += 32) {
        if (!ReadExFatLiveEntrySet(data, size, at, set))
            continue;
        Check(set.entryCount >= 3 && at + size_t(set.entryCount) * 32 <= size);
        Check(set.nameUnits >= 1 && set.nameUnits <= 255);
    }
    std::vector<char16_t> table;
    DecodeExFatUpCaseTable(data, size, table);
    Check(table.size() == 65536);
    return 0;
}
