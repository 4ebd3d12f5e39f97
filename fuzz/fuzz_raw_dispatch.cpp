// Feeds arbitrary sectors to the type dispatch of every reader kind, with the
// built-in signature list (HeaderFile64.cfg next to the build's fuzz folder,
// or SX_HEADER_FILE) plus two user-defined types, the registered size
// finders, and a source whose sectors come from the input.
//
// Input: byte 0 reader kind (mod 7); byte 1 category flags (bit 0 all, 1
// documents, 2 e-mails, 3 photos, 4 videos, 5 audio); byte 2 bit 0
// removable, bit 1 probe form, bit 2 note orphan atoms, bit 3 4096-byte
// sectors, bit 4 the ext form sizes through a reader's callback (a size
// taken from the input); then the source image, whose first sector is the one dispatched
// (passed with its real length, so that a comparison past it is caught).
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzImageSource.h"
#include "fuzz/FuzzSignatureList.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QByteArray>
#include <QMutex>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

FileHeaderRecord UserType(quint16 id, const char *signature, quint32 offset, quint32 maxKb)
{
    FileHeaderRecord r;
    r.name = "user";
    r.extension = "USR";
    r.signatureOffset = offset;
    r.signatureLength = quint8(std::strlen(signature));
    std::memcpy(r.signature.data(), signature, r.signatureLength);
    r.typeId = id;
    r.maxSizeKiB = maxKb;
    r.group = GroupMiscellaneous;
    r.rowHead = 1;
    return r;
}

bool Setup()
{
    LoadFuzzSignatureList();
    gApp.ActiveHeaderList.push_back(UserType(272, "USR1", 0, 8));
    gApp.ActiveHeaderList.push_back(UserType(273, "USR2", 4, 64));
    gApp.BuildSignatureTables();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    static FuzzImageSource source;
    static ScopedSectorEngines scoped(&source);
    static QMutex mutex;
    if (size < 4)
        return 0;

    const RawReaderKind kind = RawReaderKind(data[0] % 7);
    for (int i = 0; i < 6; ++i)
        gApp.ScanCategoryFlags[size_t(i)] = quint8((data[1] >> i) & 1);
    const bool removable = data[2] & 1, probe = data[2] & 2;
    const quint8 recordAtoms = (data[2] >> 2) & 1;
    const quint32 units = (data[2] & 8) ? 8 : 1;
    source.image = data + 3;
    source.size = size - 3;
    source.sectorBytes = 512 * units;

    RawFileSys engine;
    engine.SetClusterSectors(units, 0);
    RawTypeDispatch dispatch(RawDispatchPolicyFor(kind), engine, mutex);
    dispatch.RemovableMedia = removable;
    dispatch.SourceSectorCount = qint64(source.size / source.sectorBytes);
    int atoms = 0;
    dispatch.RecordVideoAtom = [&](const quint8 *, quint8, qint64) { ++atoms; };
    int sized = 0;
    if (kind == RawReaderKind::Ext && (data[2] & 16))
        dispatch.SizeByReader = [&](const FileHeaderRecord &record, FoundEntry *e, qint64, quint8 *skip) {
            // Sizes from nothing to far past the source, by the input.
            const quint64 pick = source.size > 0 ? source.image[(size_t(record.typeId) + sized) % source.size] : 0;
            e->size = pick * pick * pick * 64;
            *skip = quint8(pick & 1);
            ++sized;
        };

    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    char16_t extension[33] = {};
    quint8 skip = 0;
    quint8 mode[kFileHeaderRecordSize] = {};
    const bool ok = dispatch.IdentifyRawFile(source.image, qsizetype(source.size), extension,
                                             nullptr, probe ? nullptr : mode,
                                             probe ? nullptr : &entry, 0, 0, recordAtoms, &skip);
    if (ok && !probe) {
        Check(qint64(entry.size) >= 1);
        if (dispatch.Policy().upperSizeBound)
            Check(entry.size <= quint64(dispatch.SourceSectorCount) * source.sectorBytes);
        int n = 0;
        while (n < 33 && extension[n] != 0)
            ++n;
        Check(n <= 32);
    }
    Check(atoms <= 2);
    Check(sized <= int(gApp.ActiveHeaderList.size()));
    Check(skip <= 1);
    return 0;
}
