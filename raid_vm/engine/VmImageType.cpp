/*
 * Maps file names to image type codes by suffix, and codes to the texts of the list; no file is
 * opened.
 */
#include "raid_vm/engine/VmImageType.h"

int VmImageTypeOfName(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "disk.old.vhd" gives "VHD", and a bare "vmdk" counts as VMDK. A name ending in a dot gives
    // an empty suffix and so no type.
    const QString suffix = (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
    if (suffix == QLatin1String("VMDK"))
        return VmImageVmdk;
    if (suffix == QLatin1String("VDI"))
        return VmImageVdi;
    if (suffix == QLatin1String("VHD"))
        return VmImageVhd;
    if (suffix == QLatin1String("VHDX"))
        return VmImageVhdx;
    if (suffix == QLatin1String("QCOW2") || suffix == QLatin1String("QCOW"))
        return VmImageQcow2;
    return VmImageUnknown;
}

int VmImageTypeOfPath(const QString &path)
{
    // Without a slash lastIndexOf returns -1, so the cut starts at 0 and keeps the whole text.
    return VmImageTypeOfName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
}

QString VmImageTypeText(int type)
{
    switch (type) {
    case VmImageVmdk: return QStringLiteral("   VMware (VMDK)");
    case VmImageVdi: return QStringLiteral("   VirtualBox (VDI)");
    case VmImageVhd: return QStringLiteral("   VirtualPC (VHD)");
    case VmImageVhdx: return QStringLiteral("   Hyper-V (VHDX)");
    case VmImageQcow2: return QStringLiteral("   QEMU (QCOW2)");
    default: return QString();
    }
}
