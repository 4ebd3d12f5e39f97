// The report's texts that need no painter: the evidence values and the
// evidence-source overview.
#include "forensic/report/ForensicReport.h"

#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"

#include <QCoreApplication>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("QSavingFilesThread", text);
}

constexpr int kValueChars = 64;

bool IsVolumeOverviewKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 10: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

QString Model(const DiskRecord *disk)
{
    const QString model = disk && disk->Identity ? disk->Identity->GetModel() : QString();
    return model.isEmpty() ? Tr("Untitled Disk") : model;
}

QString Serial(const DiskRecord *disk)
{
    const QString serial = disk && disk->Identity ? disk->Identity->GetSerial() : QString();
    return serial.isEmpty() ? QStringLiteral("000000000000") : serial;
}

// Where the volume is: its mount point, else its device node.
QString VolumePlace(const VolumeRecord &v)
{
    const QString name = v.GetShortName();
    if (name.startsWith(QLatin1Char('/')))
        return name;
    const QString node = DriveNodePath(v.DriveNumber);
    return node.isEmpty() ? name : node;
}

} // namespace

QString CutEvidenceValue(const QString &value)
{
    return value.size() > kValueChars ? value.left(61) + QStringLiteral("...") : value;
}

QList<QPair<QString, QString>> SourceOverviewPairs(const Drive *selected, const Drive *list)
{
    QList<QPair<QString, QString>> out;
    const auto add = [&out](const QString &label, const QString &value) { out.append({label, value}); };
    const quint8 kind = selected ? selected->Kind : 0xFF;
    if (selected && (kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindVirtualRaidDisk)) {
        const DiskRecord *disk = selected->Disk();
        if (kind == DriveKindFixedDisk) {
            add(Tr("Evidence"), Tr("Physical Disk"));
            add(Tr("Type"), Tr("Fixed"));
        } else if (kind == DriveKindRemovableDisk) {
            add(Tr("Evidence"), Tr("Removable Disk"));
            add(Tr("Type"), Tr("Removable"));
        } else {
            add(Tr("Evidence"), Tr("RAID Physical Disk"));
            if (gApp.RaidLevel == 0 || gApp.RaidLevel == 5 || gApp.RaidLevel == 6)
                add(Tr("RAID Type"), QStringLiteral("RAID %1").arg(gApp.RaidLevel));
        }
        add(Tr("Model Number"), Model(disk));
        add(Tr("Serial Number"), Serial(disk));
        // The virtual RAID disk keeps a volume record: its size from there.
        const VolumeRecord *asVolume = selected->Volume();
        add(Tr("Capacity"), disk ? disk->GetSizeText() : asVolume ? asVolume->GetSizeText() : QString());
        QString partitions;
        for (const Drive *d = list; d; d = d->Next) {
            const VolumeRecord *v = d->Volume();
            if (v && (d->Kind == DriveKindVolume || (d->Kind >= DriveKindLinuxVolume && d->Kind <= DriveKindNasBtrfsVolume))
                && v->ParentDiskId == selected->Id)
                partitions += VolumePlace(*v) + QLatin1Char(' ');
        }
        add(Tr("Partition"), partitions);
        add(Tr("Total Sectors"), disk ? QString::number(disk->SectorCount)
                                      : asVolume ? QString::number(asVolume->SectorCount) : QString());
    } else if (selected && IsVolumeOverviewKind(kind) && selected->Volume()) {
        const VolumeRecord &v = *selected->Volume();
        const bool lost = kind == 2 || kind == 3 || kind == 13 || kind == 14;
        const bool raid = kind >= 17 && kind <= 19;
        add(Tr("Evidence"), lost ? Tr("Lost/Deleted Volumes on Local Disk") : raid ? Tr("RAID Drive") : Tr("Local Disk"));
        if (kind == DriveKindVolume || (kind >= 24 && kind <= 27))
            add(Tr("Drive Letter"), VolumePlace(v));
        add(Tr("Type"), v.GetTypeText().contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive) ? Tr("Removable")
                                                                                                  : Tr("Fixed"));
        add(Tr("Partition Label"), v.GetLabel());
        add(Tr("File System"), v.GetFsName());
        add(Tr("Capacity"), v.GetSizeText());
        bool freeKnown = false;
        const quint64 freeBytes = VolumeFreeBytesOf(v, &freeKnown);
        add(Tr("Free Space"), freeKnown ? GlobalApp::FormatSize(freeBytes) : Tr("Not available"));
        add(Tr("Total Sectors"), QString::number(v.SectorCount));
        for (const Drive *d = list; d; d = d->Next) {
            if ((d->Kind != DriveKindFixedDisk && d->Kind != DriveKindRemovableDisk) || d->Id != v.ParentDiskId)
                continue;
            add(Tr("Partition Of"), d->Kind == DriveKindFixedDisk ? Tr("Physical Disk") : Tr("Removable Disk"));
            add(Tr("Disk Model Number"), Model(d->Disk()));
            add(Tr("Serial Number"), Serial(d->Disk()));
            add(Tr("Capacity"), d->Disk() ? d->Disk()->GetSizeText() : QString());
            break;
        }
    }
    static const char *const kVmTypes[] = {"VMWare (VMDK)", "VirtualBox (VDI)", "VirtualPC (VHD)", "Hyper-V (VHDX)"};
    if (gApp.VmImageType >= 1 && gApp.VmImageType <= 4) {
        add(Tr("Evidence Source"), Tr("Virtual Machine"));
        add(Tr("VM Type"), QString::fromLatin1(kVmTypes[gApp.VmImageType - 1]));
    }
    return out;
}

QString CoordinateText(double degrees, double d, double m, double s, char ref)
{
    const auto g = [](double v) { return QString::number(v, 'g', 6); };
    return g(degrees) + QStringLiteral(" deg (") + g(d) + QStringLiteral(" deg, ") + g(m) + QStringLiteral(" min, ")
        + g(s) + QStringLiteral(" sec, ") + QChar::fromLatin1(ref ? ref : '?') + QLatin1Char(')');
}
