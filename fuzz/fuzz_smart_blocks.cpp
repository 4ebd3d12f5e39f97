// Reads arbitrary bytes as the blocks a disk answers to the ATA queries.
//
// Input: the IDENTIFY block, the SMART data block and the threshold block,
// 512 bytes each (zero-filled where the input ends); the whole input is also
// read as a VPD page 0x80.
#include "disk/DiskIdentityReader.h"
#include "disk/SmartAttributes.h"
#include "platform/SysfsDiskIdentity.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

platform::AtaBlock BlockAt(const uint8_t *data, size_t size, size_t index)
{
    platform::AtaBlock block{};
    const size_t from = index * block.size();
    if (from < size)
        std::memcpy(block.data(), data + from, std::min(block.size(), size - from));
    return block;
}

class CannedDevice final : public platform::AtaDevice
{
public:
    platform::AtaBlock identify{}, smartData{}, thresholds{};
    bool Identify(platform::AtaBlock &b) override { b = identify; return identify[0] & 1; }
    bool IdentifyPacket(platform::AtaBlock &b) override { b = identify; return true; }
    bool SmartEnable() override { return identify[1] & 1; }
    bool SmartReadData(platform::AtaBlock &b) override { b = smartData; return true; }
    bool SmartReadThresholds(platform::AtaBlock &b) override { b = thresholds; return identify[2] & 1; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CannedDevice device;
    device.identify = BlockAt(data, size, 0);
    device.smartData = BlockAt(data, size, 1);
    device.thresholds = BlockAt(data, size, 2);

    const SmartEvaluation evaluation = EvaluateSmartAttributes(device.smartData, device.thresholds);
    Check(evaluation.attributes.size() <= size_t(kSmartSlotCount));
    for (const SmartAttributeValues &a : evaluation.attributes) {
        Check(a.id != 0 && a.status >= 1 && a.status <= 3 && a.status <= evaluation.overallStatus);
        Check(a.nameKey >= 156 && a.nameKey <= 187);
    }
    Check(evaluation.temperature <= 255);

    const AtaSmartReadout readout = ReadAtaSmart(device);
    Check(readout.result == 1);
    Check(readout.identify.firmware.size() <= 8);

    // The same answers stored in a disk's identity, freed with its drive.
    Drive *drive = NewDrive(DriveKindFixedDisk);
    DiskIdentity &identity = *(drive->Disk()->Identity = NewDiskIdentity());
    Check(ReadSmartIdentify(device, identity) == 1);
    int count = 0;
    for (const SmartAttributeRecord *r = identity.SmartAttributes; r; r = r->next)
        ++count;
    Check(count == identity.SmartAttributeCount && count <= kSmartSlotCount);
    Check(identity.Firmware[8] == 0);
    FreeDrive(drive);

    const QByteArray page(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 1 << 16)));
    Check(platform::SerialFromVpdPage80(page).size() <= page.size());
    return 0;
}
