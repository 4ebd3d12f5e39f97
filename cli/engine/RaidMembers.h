// The virtual RAID set of a run without windows (the command-line program
// and the bench tools): member image files as physical
// disks 0, 1, ... and the RAID state the RAID pages would fill, from
//
//   --raid LEVEL,BLOCK_KB,ORDER,DELAY --member FILE|missing --member ...
//
// LEVEL 0, 5 or 6; BLOCK_KB the stripe unit in KiB; ORDER the parity order
// (0 left synchronous, 1 left asynchronous, 2 right synchronous, 3 right
// asynchronous); DELAY the rows that keep the parity on one member. The
// members in layout order; "missing" marks a member that is gone.
#pragma once

#include "core/GlobalApp.h"
#include "disk/VirtualRaid.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "platform/RawDevice.h"

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <memory>

// Disk n is the n-th file of a list; a missing member has no node.
class MemberFileDisks final : public platform::DiskEnumerator
{
public:
    QStringList files;
    QString DiskNode(int diskIndex) const override
    {
        const QString file = files.value(diskIndex);
        return file == QLatin1String("missing") ? QString() : file;
    }
};

struct RaidOptions
{
    QString raid;
    QStringList members;
    bool Given() const { return !raid.isNull() || !members.isEmpty(); }
};

// Takes --raid and every --member out of `args`; the error's text, or empty.
inline QString TakeRaidOptions(QStringList &args, RaidOptions &options)
{
    for (int i = 0; i < args.size();) {
        const QString a = args.at(i);
        if (a != QLatin1String("--raid") && a != QLatin1String("--member")) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size())
            return a + QStringLiteral(" needs a value");
        if (a == QLatin1String("--raid")) {
            if (!options.raid.isNull())
                return QStringLiteral("--raid is given twice");
            options.raid = args.at(i + 1);
        } else {
            options.members << args.at(i + 1);
        }
        args.erase(args.begin() + i, args.begin() + i + 2);
    }
    if (options.Given() && (options.raid.isNull() || options.members.isEmpty()))
        return QStringLiteral("--raid LEVEL,BLOCK_KB,ORDER,DELAY needs its --member FILE|missing list");
    return {};
}

// GlobalApp's RAID state as the RAID pages fill it, the dispatcher in RAID
// mode: members 0..n-1 as disks of those numbers, the positions in
// `missing` marked -1, -2 ..., member m's data from starts[m] (0 when not
// given), the layout of the parity order.
inline void FillRaidState(int level, int members, int order, int delay, quint32 unitSectors,
                          const QList<int> &missing = {}, const QList<qint64> &starts = {})
{
    gApp.RaidLevel = quint8(level);
    gApp.RaidMemberCount = members;
    gApp.RaidParityDelay = quint8(delay);
    gApp.RaidStripeSectors = unitSectors;
    gApp.RaidStripeBytes = qint64(unitSectors) * 512;
    gApp.RaidMembers = {};
    int placeholder = 0;
    for (int m = 0; m < members; ++m) {
        gApp.RaidMembers[size_t(m)].Disk = missing.contains(m) ? -(++placeholder) : m;
        gApp.RaidMembers[size_t(m)].Start = starts.value(m, 0);
    }
    gApp.CurrentStripeMissing = -placeholder;
    gApp.RaidLayout.clear();
    if (level == 5) {
        gApp.RaidLayoutPeriod = quint32((members - 1) * delay * members);
        BuildRaidLayout(order);
    } else if (level == 6) {
        BuildRaid6Layout(order);
        InitGaloisTables();
    } else {
        BuildRaidLayout(order);
    }
    gApp.VirtualRaidMode = 1;
}

// The RAID set of the options, installed: the disks, GlobalApp's RAID state
// and the dispatcher's RAID mode. `sectors` receives the virtual disk's
// size (whole rows of the shortest present member).
class RaidSetup
{
public:
    RaidSetup() = default;
    RaidSetup(const RaidSetup &) = delete;
    RaidSetup &operator=(const RaidSetup &) = delete;
    ~RaidSetup()
    {
        if (!m_installed)
            return;
        gApp.VirtualRaidMode = 0;
        gApp.RaidLayout.clear();
        ReleaseRaidMembers();
        platform::SetDisks(nullptr);
    }

    QString Install(const RaidOptions &options, qint64 *sectors)
    {
        const QStringList fields = options.raid.split(QLatin1Char(','));
        bool ok[4] = {};
        const int level = fields.value(0).toInt(&ok[0]);
        const int kb = fields.value(1).toInt(&ok[1]);
        const int order = fields.value(2).toInt(&ok[2]);
        const int delay = fields.value(3).toInt(&ok[3]);
        if (fields.size() != 4 || !ok[0] || !ok[1] || !ok[2] || !ok[3])
            return QStringLiteral("--raid wants LEVEL,BLOCK_KB,ORDER,DELAY");
        const int n = options.members.size();
        const int minimum = level == 0 ? 2 : level == 5 ? 3 : 4;
        const int parityMembers = level == 0 ? 0 : level == 5 ? 1 : 2;
        if (level != 0 && level != 5 && level != 6)
            return QStringLiteral("the RAID level must be 0, 5 or 6");
        if (kb < 1 || qint64(kb) * 2 > kMaxRaidStripeSectors)
            return QStringLiteral("the block size must be 1 to %1 KiB").arg(kMaxRaidStripeSectors / 2);
        if (order < 0 || order > 3 || delay < 1 || delay > 32)
            return QStringLiteral("the parity order must be 0 to 3 and the delay 1 to 32");
        if (n < minimum || n > 65)
            return QStringLiteral("RAID %1 needs %2 to 65 members").arg(level).arg(minimum);
        const int missing = int(options.members.count(QStringLiteral("missing")));
        if (missing > parityMembers)
            return QStringLiteral("RAID %1 rebuilds at most %2 missing members").arg(level).arg(parityMembers);

        qint64 shortest = std::numeric_limits<qint64>::max();
        m_disks.files.clear();
        for (const QString &member : options.members) {
            if (member == QLatin1String("missing")) {
                m_disks.files << member;
                continue;
            }
            const QString path = QFileInfo(member).absoluteFilePath();
            const platform::RawDevice file = platform::RawDevice::Open(path);
            if (!file.IsOpen() || file.Size() < 512)
                return QStringLiteral("cannot read the member %1").arg(member);
            shortest = std::min(shortest, file.Size() / 512);
            m_disks.files << path;
        }
        platform::SetDisks(&m_disks);
        m_installed = true;

        QList<int> missingAt;
        for (int m = 0; m < n; ++m)
            if (options.members[m] == QLatin1String("missing"))
                missingAt << m;
        FillRaidState(level, n, order, delay, quint32(kb * 2), missingAt);
        const qint64 rows = shortest / (kb * 2);
        *sectors = rows * (kb * 2) * (n - parityMembers);
        return {};
    }

private:
    MemberFileDisks m_disks;
    bool m_installed = false;
};
