// Loads arbitrary bytes as HeaderFile64.cfg under both products and looks an
// arbitrary sector up in the resulting tables.
//
// Input: LE u16 n, then n bytes of list file (fewer if the input ends), then
// the sector: the rest of the input, passed with its real length so that a
// comparison past its end is caught by AddressSanitizer.
#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void LoadAndMatch(quint8 product, const QByteArray &cfg, const quint8 *sector, size_t sectorSize)
{
    gApp.Product = product;
    gApp.LoadFileHeaderRecordsFromBytes(cfg);

    Check(gApp.AllHeaderList.size() <= size_t(cfg.size()) / kFileHeaderRecordSize);
    Check(gApp.ActiveHeaderList.size() <= gApp.AllHeaderList.size());
    Check(size_t(gApp.HeaderRecordById.size()) == gApp.ActiveHeaderList.size());
    for (const FileHeaderRecord &r : gApp.AllHeaderList) {
        Check(r.signatureLength <= kMaxSignatureLength);
        Check(quint64(r.signatureOffset) + r.signatureLength <= quint64(kSignatureSectorBytes));
        // The writer's path gives the file bytes back, and reading them again
        // the same record.
        FileHeaderRecordBytes raw = EncodeFileHeaderRecord(r);
        GlobalApp::SwapFileHeaderRecord(raw);
        GlobalApp::SwapFileHeaderRecord(raw);
        const FileHeaderRecord back = DecodeFileHeaderRecord(raw);
        Check(back.name == r.name && back.extension == r.extension
              && back.signatureOffset == r.signatureOffset && back.signature == r.signature
              && back.typeId == r.typeId && back.maxSizeKiB == r.maxSizeKiB
              && back.rowHead == r.rowHead && back.group == r.group);
    }

    std::vector<quint16> candidates;
    const bool matched = gApp.MatchSignatureTables(sector, qsizetype(sectorSize), candidates);
    Check(matched == !candidates.empty());
    Check(std::adjacent_find(candidates.begin(), candidates.end(),
                             [](quint16 a, quint16 b) { return a >= b; })
          == candidates.end());
    for (quint16 id : candidates)
        Check(gApp.HeaderRecordById.contains(id));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(Quiet), true);
    (void)quiet;
    if (size < 2)
        return 0;
    const size_t cfgSize = std::min<size_t>(ReadLittleEndian16(data), size - 2);
    const QByteArray cfg(reinterpret_cast<const char *>(data + 2), int(cfgSize));
    const quint8 *sector = data + 2 + cfgSize;
    const size_t sectorSize = size - 2 - cfgSize;

    LoadAndMatch(ProductDataRecovery, cfg, sector, sectorSize);
    LoadAndMatch(ProductPhotoRecovery, cfg, sector, sectorSize);
    return 0;
}
