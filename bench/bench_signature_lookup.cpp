// Throughput of the per-sector signature lookup that a deep scan runs on
// every sector: about 270 records of mixed offsets and lengths, looked up
// against pseudo-random sectors with real file headers mixed in, and against
// zero-filled sectors (the common content of unused disk space).
//
// Usage: bench_signature_lookup [MiB]   (default 256)
#include "core/ByteOrder.h"
#include "core/FileHeaderRecord.h"
#include "core/GlobalApp.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Each lookup gets exactly this many bytes, and the synthetic signatures are placed so that they
// end inside them. Run also uses it as its stride through a buffer.
constexpr int kSector = 512;

// Xorshift generator with a fixed start value, so repeated runs look up the same data. The state
// must not become zero, because the three shift steps would then return zero for ever.
struct Rng
{
    quint64 state = 0x9E3779B97F4A7C15ull;
    quint64 Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Gives 0 to n - 1; n must be above zero because it is the divisor. The modulo is taken
    // unsigned, so a value with the top bit set can't give a negative result.
    int Below(int n) { return int(Next() % quint64(n)); }
};

struct RealHeader
{
    quint32 offset;
    QByteArray bytes;
};

// Built once and shared: SyntheticList puts these signatures into the list and main plants the
// same bytes in the random sectors, so a planted header has a matching record.
const std::vector<RealHeader> &RealHeaders()
{
    static const std::vector<RealHeader> headers = {
        {0, QByteArray("\xFF\xD8\xFF\xE0", 4)},
        {0, QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {0, QByteArray("%PDF-1.")},
        {0, QByteArray("PK\x03\x04", 4)},
        {0, QByteArray("GIF89a")},
        {0, QByteArray("RIFF")},
        {0, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)},
        {0, QByteArray("MZ")},
        {4, QByteArray("ftyp")},
        {4, QByteArray("moov")},
        {8, QByteArray("WAVE")},
        {8, QByteArray("AVI ")},
        {257, QByteArray("ustar")},
    };
    return headers;
}

FileHeaderRecord Record(quint16 id, quint32 offset, const QByteArray &signature)
{
    FileHeaderRecord r;
    r.name = "Type " + QByteArray::number(id);
    r.extension = "T" + QByteArray::number(id);
    r.nameLength = quint32(r.name.size());
    r.extensionLength = quint32(r.extension.size());
    r.signatureOffset = offset;
    r.signatureLength = quint8(signature.size());
    // The copy has no bounds check of its own, so a signature must fit the record's array. The
    // longest one made here has 12 bytes.
    std::memcpy(r.signature.data(), signature.constData(), size_t(signature.size()));
    r.selected = 1;
    r.secondFlag = 1;
    r.typeId = id;
    r.maxSizeKiB = 1024;
    r.builtIn = 1;
    // Spreads the records over groups 1 to 8: id 0 gets 1, id 7 gets 8 and id 8 gets 1 again.
    r.group = quint8(1 + id % 8);
    r.rowHead = 1;
    return r;
}

QByteArray RandomSignature(Rng &rng, int length)
{
    QByteArray s(length, '\0');
    for (char &c : s)
        c = char(rng.Next());
    // Three leading zero bytes would share their prefix with the zero-filled sectors, so the first
    // byte becomes 1. A two-byte signature can't equal the three-byte pattern and stays as drawn.
    if (s.left(3) == QByteArray(3, '\0'))
        s[0] = 1;
    return s;
}

// The list in file form, as the loader gets it.
QByteArray SyntheticList()
{
    Rng rng;
    std::vector<FileHeaderRecord> records;
    // The id is the list size before the record is added, so it equals the record's position. The
    // 13 real headers take ids 0 to 12.
    for (const RealHeader &h : RealHeaders())
        records.push_back(Record(quint16(records.size()), h.offset, h.bytes));
    // Lengths are drawn from minLength to maxLength, both included. offsetOf gets the drawn length
    // so that a caller can keep the whole signature inside the sector.
    const auto add = [&](int count, auto offsetOf, int minLength, int maxLength) {
        for (int i = 0; i < count; ++i) {
            const int length = minLength + rng.Below(maxLength - minLength + 1);
            records.push_back(Record(quint16(records.size()), offsetOf(length),
                                     RandomSignature(rng, length)));
        }
    };
    // These groups vary offset and length to put records into each kind of table that main prints.
    // They add 260 records to the 13 real ones, 273 in all.
    add(170, [](int) { return 0u; }, 3, 12);
    add(20, [](int) { return 0u; }, 2, 2);
    add(10, [](int) { return 4u; }, 2, 2);
    add(20, [](int) { return 4u; }, 3, 8);
    add(15, [](int) { return 8u; }, 4, 8);
    // Starting at 12 keeps these apart from the groups at 0, 4 and 8. With length 8, Below(492)
    // gives at most 491, so the offset is at most 503 and the last byte lies at 510.
    add(25, [&](int length) { return quint32(12 + rng.Below(kSector - 12 - length)); }, 4, 8);

    QByteArray file;
    for (const FileHeaderRecord &r : records) {
        FileHeaderRecordBytes raw = EncodeFileHeaderRecord(r);
        // Changes the encoded bytes in place, so it must come before the append that copies them
        // out.
        GlobalApp::SwapFileHeaderRecord(raw);
        file.append(reinterpret_cast<const char *>(&raw), int(sizeof raw));
    }
    return file;
}

void Run(const char *label, const QByteArray &buffer, qint64 totalMiB)
{
    const qint64 sectorsPerPass = buffer.size() / kSector;
    // Only whole passes are run, and at least one: 256 MiB over a 16 MiB buffer gives 16 passes,
    // 100 MiB gives 6. The printed rates use the sectors really looked up, not the requested size.
    const qint64 passes = qMax<qint64>(1, totalMiB * 1024 * 1024 / buffer.size());
    const auto *data = reinterpret_cast<const quint8 *>(buffer.constData());
    std::vector<quint16> candidates;
    // One vector serves all calls, with room reserved before the clock starts, so that allocation
    // stays out of the timing as far as possible.
    candidates.reserve(32);

    // One warm-up pass, not timed.
    for (qint64 s = 0; s < sectorsPerPass; ++s)
        gApp.MatchSignatureTables(data + s * kSector, kSector, candidates);

    // Counts sectors with a match, not candidates. Printing the total also keeps the lookup
    // results in use.
    qint64 hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (qint64 pass = 0; pass < passes; ++pass) {
        for (qint64 s = 0; s < sectorsPerPass; ++s)
            hits += gApp.MatchSignatureTables(data + s * kSector, kSector, candidates) ? 1 : 0;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double sectors = double(sectorsPerPass * passes);
    std::printf("%-28s %10.0f sectors  %8.3f s  %12.0f sectors/s  %9.1f MiB/s  %lld hits\n",
                label, sectors, seconds, sectors / seconds,
                sectors * kSector / (1024.0 * 1024.0) / seconds, static_cast<long long>(hits));
}

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and is raised to 1 MiB.
    const qint64 totalMiB = argc > 1 ? qMax(1LL, std::atoll(argv[1])) : 256;

    gApp.Product = ProductDataRecovery;
    gApp.LoadFileHeaderRecordsFromBytes(SyntheticList());
    std::printf("signature list: %zu records; 3-byte %d, 2-byte %d, at 4 %d, at 8 %d, other "
                "offsets %zu\n",
                gApp.ActiveHeaderList.size(), int(gApp.HeaderPrefix3Table.size()),
                int(gApp.HeaderPrefix2Table.size()), int(gApp.HeaderAt4Table.size()),
                int(gApp.HeaderAt8Table.size()), gApp.HeaderOtherOffsetList.size());

    // 16 MiB of pseudo-random sectors; every 64th starts with a real header.
    Rng rng;
    QByteArray random(16 * 1024 * 1024, '\0');
    // Writing each value in a fixed byte order gives the same sectors on any host.
    for (int i = 0; i + 8 <= random.size(); i += 8)
        WriteLittleEndian64(random.data() + i, rng.Next());
    const auto &headers = RealHeaders();
    // Sector 0 gets the first header, sector 64 the second, and sector 832 the first again after
    // all 13. The replaced range has the header's own length, so the buffer keeps its size and
    // later sectors don't shift.
    for (int s = 0, h = 0; (s + 1) * kSector <= random.size(); s += 64, ++h) {
        const RealHeader &header = headers[size_t(h) % headers.size()];
        random.replace(s * kSector + int(header.offset), header.bytes.size(), header.bytes);
    }
    const QByteArray zero(16 * 1024 * 1024, '\0');

    std::printf("%lld MiB per run, 512-byte sectors\n", static_cast<long long>(totalMiB));
    Run("random + 1/64 real headers", random, totalMiB);
    Run("zero-filled", zero, totalMiB);
    std::printf("No reference implementation of this lookup is available to compare against; "
                "the figures stand alone.\n");
    return 0;
}
