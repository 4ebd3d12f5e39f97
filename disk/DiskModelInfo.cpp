#include "disk/DiskModelInfo.h"

#include <QStringList>

#include <cstring>

const std::array<const char *, 9> BusTypeNames = {
    "UNKNOWN", "SCSI", "ATAPI", "ATA", "IEEE 1394", "SSA", "FIBRE", "USB", "RAID",
};

QString CapitalizeWords(const QString &text)
{
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word.at(0).toUpper();
    return words.join(QLatin1Char(' '));
}

QString CleanDiskModel(const QString &model)
{
    QString text = model;
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return CapitalizeWords(text);
}

QByteArray Utf8Cut(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to a character start.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

std::unique_ptr<DiskModelInfo> MakeDiskModelInfo(const platform::SysfsDiskIdentity &identity)
{
    if (!identity.present)
        return nullptr;
    QString model = identity.model;
    // libata reports every SATA disk with the placeholder vendor "ATA"; a
    // vendor without a model (virtio's PCI id) names nothing either.
    if (!model.isEmpty() && !identity.vendor.isEmpty()
        && identity.vendor.compare(QLatin1String("ATA"), Qt::CaseInsensitive) != 0)
        model = identity.vendor + QLatin1Char(' ') + model;
    model = CleanDiskModel(model);
    const QString serial = identity.serial.trimmed().toUpper();
    if (model.isEmpty() && serial.isEmpty())
        return nullptr;

    auto info = std::make_unique<DiskModelInfo>();
    const QByteArray modelBytes = Utf8Cut(model, int(sizeof info->model) - 1);
    const QByteArray serialBytes = Utf8Cut(serial, int(sizeof info->serial) - 1);
    std::memcpy(info->model, modelBytes.constData(), size_t(modelBytes.size()));
    std::memcpy(info->serial, serialBytes.constData(), size_t(serialBytes.size()));
    info->removable = identity.removable || identity.usb ? 1 : 0;
    return info;
}

std::unique_ptr<DiskModelInfo> GetDiskModelAndSerialOfBlock(const QString &blockName,
                                                            const QString &sysRoot)
{
    return MakeDiskModelInfo(platform::ReadSysfsDiskIdentity(blockName, sysRoot));
}

quint8 BusTypeFromTransport(const QString &transport)
{
    const QString t = transport.trimmed().toLower();
    if (t == QLatin1String("usb"))
        return BusUsb;
    if (t == QLatin1String("ata") || t == QLatin1String("sata"))
        return BusAta;
    if (t == QLatin1String("scsi") || t == QLatin1String("sas"))
        return BusScsi;
    if (t == QLatin1String("ieee1394"))
        return Bus1394;
    return BusUnknown;
}
