// A RAID 5 over the test's member disks, built and assembled as the RAID
// pages build it: the build engine's defaults, a 32 KB stripe unit and the
// first parity order, the members disk indexes 0 to n-1 of the fake disk
// enumerator.
#pragma once

#include "core/GlobalApp.h"
#include "raid_vm/raid_engine/RaidBuildEngine.h"

#include <QList>

// `memberSectors` the size of each member; the set is read through the
// virtual RAID once this returns true.
inline bool BuildRaid5(const QList<qint64> &memberSectors)
{
    RaidBuildChoices c = RaidBuildChoices::Defaults();
    c.Level = 5;
    c.DelayText = QStringLiteral("1");
    for (int m = 0; m < memberSectors.size(); ++m)
        c.Members.push_back(RaidBuildChoices::DiskRow(m, memberSectors[m]));
    for (RaidChoiceEntry &e : c.BlockSizes)
        e.Checked = e.Text == RaidBlockSizeText(32);
    for (int i = 0; i < int(c.ParityOrders.size()); ++i)
        c.ParityOrders[size_t(i)].Checked = i == 0;
    RaidBuildEngine engine;
    if (!engine.BuildRaid(c, nullptr))
        return false;
    gApp.VirtualRaidMode = 1;
    return true;
}
