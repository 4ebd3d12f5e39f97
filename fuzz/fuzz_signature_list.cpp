// Loads arbitrary bytes as HeaderFile64.cfg under both products and looks an
// arbitrary sector up in the resulting tables; then loads them again as the
// user's list beside the built-in one, whose records and ids they must not
// disturb, and checks that the user's list made from the result loads back
// to the same records.
//
// Input: LE u16 n, then n bytes of list file (fewer if the input ends), then
// the sector: the rest of the input, passed with its real length so that a
// comparison past its end is caught by AddressSanitizer.
#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"
#include "fuzz/FuzzSignatureList.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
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

bool SameRecords(const std::vector<FileHeaderRecord> &a, const std::vector<FileHeaderRecord> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FileHeaderRecord &x, const FileHeaderRecord &y) {
        return x.name == y.name && x.extension == y.extension && x.signatureOffset == y.signatureOffset
            && x.signatureLength == y.signatureLength && x.signature == y.signature && x.selected == y.selected
            && x.typeId == y.typeId && x.maxSizeKiB == y.maxSizeKiB && x.builtIn == y.builtIn && x.group == y.group
            && x.rowHead == y.rowHead;
    });
}

void LoadBesideBuiltIn(quint8 product, const QByteArray &builtIn, const QByteArray &user)
{
    gApp.Product = product;
    gApp.LoadFileHeaderRecordsFromBytes(builtIn, user);
    const size_t builtInCount = gApp.BuiltInRowHeads.size();
    Check(gApp.ActiveHeaderList.size() <= gApp.AllHeaderList.size());
    Check(size_t(gApp.HeaderRecordById.size()) == gApp.ActiveHeaderList.size());
    // The built-in records keep their place; every other record is the
    // user's, with an id above the built-in range and a row head of its own.
    size_t heads = 0;
    QSet<quint16> userHeads;
    for (const FileHeaderRecord &r : gApp.AllHeaderList) {
        if (r.builtIn == 1 && r.rowHead != 0)
            ++heads;
        if (r.builtIn != 0)
            continue;
        Check(r.typeId > 271);
        if (r.rowHead != 0) {
            Check(!userHeads.contains(r.typeId));
            userHeads.insert(r.typeId);
        }
    }
    Check(heads == builtInCount);
    const std::vector<FileHeaderRecord> loaded = gApp.AllHeaderList;
    gApp.LoadFileHeaderRecordsFromBytes(builtIn, gApp.UserHeaderListBytes(loaded));
    Check(SameRecords(gApp.AllHeaderList, loaded));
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

    static const QByteArray builtIn = [] {
        QFile f(FuzzSignatureListPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    LoadBesideBuiltIn(ProductDataRecovery, builtIn, cfg);
    LoadBesideBuiltIn(ProductPhotoRecovery, builtIn, cfg);
    return 0;
}
