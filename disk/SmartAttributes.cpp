#include "disk/SmartAttributes.h"

#include "core/ByteOrder.h"

quint16 SmartNameKey(quint8 id)
{
    if (id >= 1 && id <= 12)
        return quint16(155 + id);
    if (id >= 191 && id <= 209)
        return quint16(id - 23);
    return 187;
}

SmartEvaluation EvaluateSmartAttributes(const platform::AtaBlock &data,
                                        const platform::AtaBlock &thresholds)
{
    SmartEvaluation result;
    bool temperatureSeen = false;
    for (int slot = 0; slot < kSmartSlotCount; ++slot) {
        const int at = kSmartFirstSlot + slot * kSmartSlotBytes;
        const quint8 id = data[at];
        if (id == 0)
            continue;
        SmartAttributeValues values;
        values.id = id;
        values.nameKey = SmartNameKey(id);
        values.current = data[at + 3];
        values.worst = data[at + 4];
        values.threshold = thresholds[at + 1];
        values.status = values.current > values.threshold    ? SmartStatusAbove
                         : values.current == values.threshold ? SmartStatusEqual
                                                              : SmartStatusBelow;
        result.overallStatus = qMax(result.overallStatus, values.status);
        if (id == kSmartTemperatureId && !temperatureSeen) {
            result.temperature = data[at + 5];
            temperatureSeen = true;
        }
        result.attributes.push_back(values);
    }
    return result;
}

quint32 SmartRawTemperature(const platform::AtaBlock &data)
{
    for (int slot = 0; slot < kSmartSlotCount; ++slot) {
        const int at = kSmartFirstSlot + slot * kSmartSlotBytes;
        if (data[at] == kSmartTemperatureId)
            return data[at + 5];
    }
    return 0;
}

AtaIdentifyFields ParseAtaIdentify(const platform::AtaBlock &identify, bool packetDevice)
{
    AtaIdentifyFields fields;
    const auto word = [&](int index) { return ReadLittleEndian16(identify.data() + 2 * index); };
    if (!packetDevice) {
        fields.geometry = {word(1), word(3), word(6)};
        fields.sectors = quint32(word(60)) | (quint32(word(61)) << 16);
    }
    // ATA strings keep two characters per word, the first in the high byte.
    QByteArray firmware;
    for (int index = 23; index <= 26; ++index) {
        firmware.append(char(identify[2 * index + 1]));
        firmware.append(char(identify[2 * index]));
    }
    const int zero = firmware.indexOf('\0');
    if (zero >= 0)
        firmware.truncate(zero);
    fields.firmware = firmware.trimmed().left(8);
    return fields;
}

AtaSmartReadout ReadAtaSmart(platform::AtaDevice &device)
{
    AtaSmartReadout readout;
    platform::AtaBlock identify{};
    bool identified = device.Identify(identify);
    if (!identified) {
        identified = device.IdentifyPacket(identify);
        readout.packetDevice = identified;
    }
    // A device that takes no identify request takes no ATA command at all.
    if (!identified)
        return readout;
    readout.result = 1;
    readout.identify = ParseAtaIdentify(identify, readout.packetDevice);
    // Packet devices (optical drives) have no SMART feature set.
    if (readout.packetDevice)
        return readout;

    readout.smartValid = device.SmartEnable();
    if (!readout.smartValid)
        return readout;

    platform::AtaBlock data{};
    if (!device.SmartReadData(data))
        return readout;
    readout.smartDataRead = true;
    platform::AtaBlock thresholds{};
    if (!device.SmartReadThresholds(thresholds))
        thresholds.fill(0);
    readout.rawTemperature = SmartRawTemperature(data);
    readout.evaluation = EvaluateSmartAttributes(data, thresholds);
    return readout;
}
