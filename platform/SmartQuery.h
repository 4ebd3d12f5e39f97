// Read-only ATA queries of a disk for its identity and SMART data: IDENTIFY
// (0xEC), IDENTIFY PACKET (0xA1), SMART ENABLE OPERATIONS (0xB0/0xD8), SMART
// READ DATA (0xB0/0xD0) and SMART READ THRESHOLDS (0xB0/0xD1). On Linux they
// travel as ATA PASS-THROUGH(16) through SG_IO, which needs root; devices that
// do not take ATA commands (loop, virtio, NVMe, most USB bridges) answer none
// of them, and every call then reports false.
#pragma once

#include <QString>

#include <array>
#include <memory>

namespace platform {

using AtaBlock = std::array<quint8, 512>;

// One open device. Every call sends one command and waits for it; a false
// result leaves the block's content unspecified.
class AtaDevice
{
public:
    virtual ~AtaDevice() = default;
    virtual bool Identify(AtaBlock &block) = 0;
    virtual bool IdentifyPacket(AtaBlock &block) = 0;
    virtual bool SmartEnable() = 0;
    virtual bool SmartReadData(AtaBlock &block) = 0;
    virtual bool SmartReadThresholds(AtaBlock &block) = 0;
};

class SmartQuery
{
public:
    virtual ~SmartQuery() = default;
    // Opens the device node read-only; null when it cannot be opened.
    virtual std::unique_ptr<AtaDevice> Open(const QString &deviceNode) = 0;
};

// Whether the sense data of an ATA pass-through command that ended with
// CHECK CONDITION still mean success (registers returned, no ATA error).
// Reads at most `length` bytes.
bool AtaPassThroughSenseOk(const quint8 *sense, int length);

class LinuxSmartQuery final : public SmartQuery
{
public:
    std::unique_ptr<AtaDevice> Open(const QString &deviceNode) override;
};

} // namespace platform
