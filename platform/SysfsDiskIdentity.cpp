/*
 * Gathers a disk's identity by reading small attribute files below its sysfs block folder, and
 * derives the transport from the folder's real path. Missing or unreadable attributes become empty
 * strings, which is what triggers the fallbacks for serial and firmware.
 */
#include "platform/SysfsDiskIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {

namespace {

// sysfs attributes are small; anything longer than this is not an identity text.
constexpr qint64 kMaxAttributeBytes = 4096;

QByteArray ReadAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxAttributeBytes);
}

// Cuts at the first zero byte, then trims the blanks and the newline around the value.
QString ReadText(const QString &path)
{
    QByteArray bytes = ReadAttribute(path);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes).trimmed();
}

// The first match wins, so the order matters: a USB or SATA disk usually has "/host" and "/target"
// in its path too and would be called "scsi" if that test came earlier. For example,
// ".../ata1/host0/target0:0:0/0:0:0:0/block/sda" gives "sata".
QString TransportFromPath(const QString &devicePath, const QString &blockName)
{
    const auto has = [&](const char *part) { return devicePath.contains(QLatin1String(part)); };
    if (has("/usb"))
        return QStringLiteral("usb");
    if (blockName.startsWith(QLatin1String("nvme")) || has("/nvme"))
        return QStringLiteral("nvme");
    if (has("/ata")) // libata ports appear as .../ataN/hostM/...
        return QStringLiteral("sata");
    if (has("/fw") || has("/firewire"))
        return QStringLiteral("ieee1394");
    if (has("/end_device-") || has("/sas_"))
        return QStringLiteral("sas");
    if (has("/virtio"))
        return QStringLiteral("virtio");
    if (has("/mmc"))
        return QStringLiteral("mmc");
    if (has("/host") && has("/target"))
        return QStringLiteral("scsi");
    return {};
}

} // namespace

QString SerialFromVpdPage80(const QByteArray &page)
{
    // The header must be complete before bytes 1 to 3 are read; a page with another code gives an
    // empty serial.
    if (page.size() < 4 || quint8(page.at(1)) != 0x80)
        return {};
    const int length = (quint8(page.at(2)) << 8) | quint8(page.at(3));
    // The stated length may exceed what was read. With length bytes 00 08 and a page of 10 bytes,
    // length is 8 but available is 6.
    const int available = qMin(length, page.size() - 4);
    QByteArray serial = page.mid(4, available);
    const int zero = serial.indexOf('\0');
    if (zero >= 0)
        serial.truncate(zero);
    return QString::fromLatin1(serial).trimmed();
}

SysfsDiskIdentity ReadSysfsDiskIdentity(const QString &blockName, const QString &sysRoot)
{
    SysfsDiskIdentity identity;
    // The name becomes a path component, so a slash or a leading dot, as in "..", must not lead
    // out of the block folder.
    if (blockName.isEmpty() || blockName.contains(QLatin1Char('/')) || blockName.startsWith(QLatin1Char('.')))
        return identity;
    const QString blockDir = sysRoot + QStringLiteral("/block/") + blockName;
    if (!QFileInfo(blockDir).isDir())
        return identity;
    identity.present = true;

    const QString device = blockDir + QStringLiteral("/device/");
    identity.vendor = ReadText(device + QStringLiteral("vendor"));
    identity.model = ReadText(device + QStringLiteral("model"));
    identity.serial = ReadText(device + QStringLiteral("serial"));
    // The text attribute is preferred; the binary page is read only when that is empty.
    if (identity.serial.isEmpty())
        identity.serial = SerialFromVpdPage80(ReadAttribute(device + QStringLiteral("vpd_pg80")));
    identity.firmware = ReadText(device + QStringLiteral("rev"));
    if (identity.firmware.isEmpty())
        identity.firmware = ReadText(device + QStringLiteral("firmware_rev"));
    identity.removable = ReadText(blockDir + QStringLiteral("/removable")) == QLatin1String("1");
    identity.state = ReadText(device + QStringLiteral("state"));

    // /sys/block/<name> links into /sys/devices; the real path tells which
    // controllers the disk hangs off.
    const QString devicePath = QFileInfo(blockDir).canonicalFilePath();
    // Must test the resolved path, since "/sys/block/sda" itself names no controller.
    identity.usb = devicePath.contains(QLatin1String("/usb"));
    identity.transport = TransportFromPath(devicePath, blockName);
    return identity;
}

} // namespace platform
