// Benchmark: the virtual RAID reader beside cat.
//
//   raid_read [--nas] [MiB per member] [folder]
//
// Writes a 3-member RAID 5 (64 KiB blocks, left asymmetric) of random data
// with its parity, then, in the same run, reads the whole virtual disk
// through the sector dispatcher in RAID mode in 1 MiB requests (all members
// present, then member 1 missing and rebuilt) and the member images with
// cat into /dev/null. Prints the seconds of each, the ratios cat / RAID and
// whether they reach 0.5 (all present) and 0.3 (one missing); the digest of
// both RAID passes must agree. Exit code 1 when a read fails, the digests
// differ or a ratio falls short.
// --nas reads the same members as a Synology level-5 array (NasSegment,
// left-symmetric map, 64 KiB chunks) through the dispatcher in Synology
// mode instead of the virtual RAID.
#include "cli/engine/RaidMembers.h"
#include "disk/DriveList.h"
#include "disk/NasArrays.h"
#include "disk/NasSegment.h"
#include "disk/SectorAccess.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMembers = 3;
constexpr qint64 kUnit = 64 * 1024;
constexpr quint32 kRequest = 1024 * 1024;

bool WriteMembers(const QStringList &paths, qint64 memberBytes)
{
    std::vector<std::unique_ptr<QFile>> files;
    for (const QString &p : paths) {
        files.push_back(std::make_unique<QFile>(p));
        if (!files.back()->open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
    }
    QRandomGenerator random(213);
    QByteArray units[kMembers];
    for (QByteArray &u : units)
        u.resize(int(kUnit));
    for (qint64 row = 0; row < memberBytes / kUnit; ++row) {
        const int parity = kMembers - 1 - int(row % kMembers);
        QByteArray &p = units[parity];
        p.fill('\0');
        for (int m = 0; m < kMembers; ++m) {
            if (m == parity)
                continue;
            random.fillRange(reinterpret_cast<quint32 *>(units[m].data()), int(kUnit / 4));
            auto *to = reinterpret_cast<quint64 *>(p.data());
            const auto *from = reinterpret_cast<const quint64 *>(units[m].constData());
            for (qint64 i = 0; i < kUnit / 8; ++i)
                to[i] ^= from[i];
        }
        for (int m = 0; m < kMembers; ++m)
            if (files[size_t(m)]->write(units[m]) != kUnit)
                return false;
    }
    return true;
}

// Seconds for the whole virtual disk; -1 when a read fails.
double ReadRaid(qint64 bytes, QByteArray *digest)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(int(kRequest), '\0');
    QElapsedTimer timer;
    timer.start();
    for (qint64 at = 0; at < bytes; at += kRequest) {
        if (!ReadWriteSectors(1, 0x80, at / 512, buffer.data(), kRequest, nullptr, 0))
            return -1;
        // Only one word per request goes into the digest: the hash must not
        // be what is timed.
        hash.addData(buffer.constData() + (at / kRequest) % (kRequest / 8) * 8, 8);
    }
    *digest = hash.result();
    return double(timer.nsecsElapsed()) / 1e9;
}

double Cat(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    QProcess cat;
    cat.setStandardOutputFile(QStringLiteral("/dev/null"));
    cat.start(QStringLiteral("cat"), paths);
    if (!cat.waitForFinished(-1) || cat.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// The members as one Synology level-5 array read in Synology mode; member
// `missing` (or none for -1) gone.
class NasSetup
{
public:
    NasSetup(const QStringList &paths, qint64 memberSectors, int missing)
    {
        m_disks.files = paths;
        if (missing >= 0)
            m_disks.files[missing] = QStringLiteral("missing");
        platform::SetDisks(&m_disks);
        auto *s = new NasSegment;
        std::memset(static_cast<void *>(s), 0, sizeof *s);
        s->RaidLevel = 5;
        s->HasParity = 1;
        s->NasKind = 1;
        s->SectorUnits = 1;
        s->MemberCount = kMembers;
        s->ChunkSectors = quint32(kUnit / 512);
        s->ChunkBytes = kUnit;
        s->LayoutCycleChunks = (kMembers - 1) * kMembers;
        s->SizeSectors = memberSectors / s->ChunkSectors * s->ChunkSectors * (kMembers - 1);
        for (int m = 0; m < kMembers; ++m)
            s->Members[m] = {m == missing ? -1 : m, 0, memberSectors};
        s->MissingMembers = missing >= 0 ? -1 : 0;
        gApp.SynologySegments = s;
        ClearNasParityLayout(1);
        BuildNasParityLayout(0, *s);
        gApp.SynologyVolumeMode = 1;
        sectors = s->SizeSectors;
    }
    ~NasSetup()
    {
        gApp.SynologyVolumeMode = 0;
        FreeNasSegmentList(gApp.SynologySegments);
        gApp.CurrentSegment = nullptr;
        ClearNasParityLayout(1);
        ReleaseRaidMembers();
        platform::SetDisks(nullptr);
    }
    NasSetup(const NasSetup &) = delete;
    NasSetup &operator=(const NasSetup &) = delete;

    qint64 sectors = 0;

private:
    MemberFileDisks m_disks;
};

double Best(double a, double b) { return a < 0 ? b : (b < 0 ? a : qMin(a, b)); }

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    const bool nas = argc > 1 && std::strcmp(argv[1], "--nas") == 0;
    if (nas)
        ++first;
    const qint64 mib = argc > first ? std::atoll(argv[first]) : 512;
    const QString folder = argc > first + 1 ? QString::fromLocal8Bit(argv[first + 1])
                                            : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    if (mib <= 0 || argc > first + 2) {
        std::fprintf(stderr, "usage: raid_read [--nas] [MiB per member] [folder]\n");
        return 2;
    }
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("raid_read-XXXXXX")));
    QStringList paths;
    for (int m = 0; m < kMembers; ++m)
        paths << dir.filePath(QStringLiteral("member%1.img").arg(m));
    const qint64 memberBytes = mib * 1024 * 1024;
    if (!dir.isValid() || !WriteMembers(paths, memberBytes)) {
        std::fprintf(stderr, "raid_read: cannot write the members in %s\n", qPrintable(folder));
        return 1;
    }
    Cat(paths); // into the page cache, as a disk that was read before

    double raid[2] = {-1, -1};
    QByteArray digests[2];
    for (int pass = 0; pass < 2 && nas; ++pass) {
        NasSetup setup(paths, memberBytes / 512, pass == 1 ? 1 : -1);
        for (int run = 0; run < 2; ++run)
            raid[pass] = Best(raid[pass], ReadRaid(setup.sectors * 512, &digests[pass]));
    }
    for (int pass = 0; pass < 2 && !nas; ++pass) {
        RaidOptions options;
        options.raid = QStringLiteral("5,64,1,1");
        options.members = paths;
        if (pass == 1)
            options.members[1] = QStringLiteral("missing");
        RaidSetup setup;
        qint64 sectors = 0;
        if (const QString error = setup.Install(options, &sectors); !error.isEmpty()) {
            std::fprintf(stderr, "raid_read: %s\n", qPrintable(error));
            return 1;
        }
        for (int run = 0; run < 2; ++run)
            raid[pass] = Best(raid[pass], ReadRaid(sectors * 512, &digests[pass]));
    }
    const double cat = Best(Cat(paths), Cat(paths));
    if (raid[0] < 0 || raid[1] < 0 || cat < 0) {
        std::fprintf(stderr, "raid_read: a read failed\n");
        return 1;
    }
    const double present = cat / raid[0];
    const double missing = cat / raid[1];
    std::printf("%s members=%d x %lld MiB  cat=%.3fs  raid=%.3fs  raid-missing=%.3fs\n",
                nas ? "nas level 5" : "virtual raid 5", kMembers,
                static_cast<long long>(mib), cat, raid[0], raid[1]);
    std::printf("ratio all present=%.2f (>= 0.5 %s)  one missing=%.2f (>= 0.3 %s)  digests %s\n", present,
                present >= 0.5 ? "ok" : "SHORT", missing, missing >= 0.3 ? "ok" : "SHORT",
                digests[0] == digests[1] ? "agree" : "DIFFER");
    return present >= 0.5 && missing >= 0.3 && digests[0] == digests[1] ? 0 : 1;
}
