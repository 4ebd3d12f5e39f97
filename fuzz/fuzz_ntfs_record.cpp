// Every record operation on an arbitrary MFT record: the first byte picks
// the sector size (so the walk bound is 1024, 2048 or 4096 bytes), the rest
// fills a buffer of exactly that bound. Reads go to a source that does not
// exist, so the non-resident attribute-list path runs without a device.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

NTFileSys &Reader()
{
    static NTFileSys reader;
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const quint32 kUnits[4] = {1, 4, 8, 0};
    NTFileSys &reader = Reader();
    static const char16_t missing[] = u"/nonexistent/fuzz-source.img";
    reader.SetReadContext(0, 1, missing, kUnits[data[0] & 3]);
    reader.SectorsPerCluster = quint16(1u << ((data[0] >> 2) & 7));
    reader.MftRecordBytes = (data[0] & 0x20) ? 4096 : 1024;
    reader.VolumeSectors = 1u << 20;
    const quint32 bound = reader.RecordBound();
    // The record lives in a heap block of exactly the bound: the sanitizer
    // sees any byte read beyond it.
    std::vector<quint8> original(bound, 0);
    std::memcpy(original.data(), data + 1, std::min<size_t>(size - 1, bound));
    std::unique_ptr<quint8[]> record(new quint8[bound]);

    auto fresh = [&] {
        std::memcpy(record.get(), original.data(), bound);
        return record.get();
    };
    FileRecordInfo info{};
    reader.ParseFileRecord(fresh(), &info);
    const FileRecordInfo strict = info;
    reader.ParseFileRecordLoose(fresh(), &info);
    quint32 a = 0, b = 0, c = 0, d = 0, first = 0;
    quint8 system = 0;
    reader.GetStandardInfo(fresh(), &a, &b, &c, &d, &system);
    delete[] reader.GetLongFileName(fresh());
    delete[] reader.GetShortFileName(fresh());
    reader.GetParentRecordNumber(fresh(), &a);
    FreeExtensionRecords(reader.GetExtensionRecords(fresh()));
    quint64 bytes = 0;
    reader.GetDataAttribute(fresh(), &bytes, data[0] & 0x40);
    info = strict;
    reader.GetRunListLength(fresh(), &info, &first);
    reader.GetFirstRunLcn(fresh(), strict.dataOffset);
    reader.GetRunListByteSize(fresh(), &bytes, strict.dataOffset);
    reader.HasAttributeList = 1;
    reader.GetFileSizeWithAttrList(fresh(), &bytes);
    return 0;
}
