#include "disk/ApfsContainerProbe.h"

#include "core/GlobalApp.h"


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
    while (VolumeList) {
        ApfsVolumeRecord *next = VolumeList->next;
        delete VolumeList;
        VolumeList = next;
    }
}

ApfsVolumeRecord *ApfsContainerProbe::AppendVolume()
{
    auto *record = new ApfsVolumeRecord;
    ApfsVolumeRecord **link = &VolumeList;
    while (*link)
        link = &(*link)->next;
    *link = record;
    return record;
}

ApfsContainerProbe &ApfsProber()
{
    static ApfsContainerProbe standIn;
    return gApp.ApfsVolume ? *gApp.ApfsVolume : standIn;
}
