#include "disk/ApfsContainerProbe.h"

#include "core/GlobalApp.h"
#include "disk/NodeChain.h"


#include <cstring>

QString ApfsVolumeRecord::Name() const
{
    return QString::fromUtf8(name, int(strnlen(name, sizeof name)));
}

ApfsContainerProbe::~ApfsContainerProbe()
{
    FreeVolumeList();
}

void ApfsContainerProbe::Reset(quint32 units, int imageFlag)
{
    SectorUnits = units ? units : 1;
    ImageFlag = imageFlag;
    ContainerBlockSize = 0;
    ContainerBlockCount = 0;
}

bool ApfsContainerProbe::ProbeContainer(quint8, quint64, const QString &, int)
{
    return false;
}

void ApfsContainerProbe::FreeVolumeList()
{
    FreeNodeChain(VolumeList);
}

ApfsVolumeRecord *ApfsContainerProbe::AppendVolume()
{
    ApfsVolumeRecord *tail = VolumeList;
    while (tail && tail->next)
        tail = tail->next;
    return AppendNode(VolumeList, tail, new ApfsVolumeRecord);
}

ApfsContainerProbe &ApfsProber()
{
    static ApfsContainerProbe standIn;
    return gApp.ApfsVolume ? *gApp.ApfsVolume : standIn;
}
