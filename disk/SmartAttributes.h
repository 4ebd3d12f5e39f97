// The ATA SMART data block and the identify data, read into the values the
// disk's identity keeps.
//
// SMART data / threshold block (512 bytes each): from byte 2, 30 slots of 12
// bytes. Data slot: id, 2 flag bytes, current (normalised) value, worst value,
// 6 raw bytes, 1 reserved. Threshold slot: id, threshold, 10 reserved.
#pragma once

#include "platform/SmartQuery.h"

#include <QtGlobal>

#include <array>
#include <vector>

constexpr int kSmartSlotCount = 30;
constexpr int kSmartFirstSlot = 2;
constexpr int kSmartSlotBytes = 12;
static_assert(kSmartFirstSlot + kSmartSlotCount * kSmartSlotBytes <= 512,
              "every SMART slot lies inside the 512-byte block");

constexpr quint8 kSmartTemperatureId = 194;

// Status of one attribute against its threshold.
enum SmartAttributeStatus : quint8 {
    SmartStatusNone = 0,
    SmartStatusAbove = 1, // current above threshold
    SmartStatusEqual = 2,
    SmartStatusBelow = 3,
};

struct SmartAttributeValues
{
    quint8 id = 0;
    quint16 nameKey = 0;
    quint32 current = 0;
    quint32 threshold = 0;
    quint32 worst = 0;
    quint8 status = SmartStatusNone;
};

struct SmartEvaluation
{
    std::vector<SmartAttributeValues> attributes; // one per used slot, in slot order
    quint16 temperature = 0;   // raw byte 0 of the first attribute 194
    quint8 overallStatus = 0;  // the worst status of any attribute, 0 for none
};

// Key of an attribute's display name: ids 1-12 give 155 + id, 191-209 give
// id - 23, any other id 187 (a generic name).
quint16 SmartNameKey(quint8 id);

SmartEvaluation EvaluateSmartAttributes(const platform::AtaBlock &data,
                                        const platform::AtaBlock &thresholds);

// Byte 0 of the raw value of the first attribute 194, 0 when there is none.
quint32 SmartRawTemperature(const platform::AtaBlock &data);

// What the identity record keeps of the IDENTIFY (DEVICE or PACKET DEVICE) data.
struct AtaIdentifyFields
{
    std::array<quint16, 3> geometry{}; // words 1, 3, 6: cylinders, heads, sectors per track
    quint32 sectors = 0;               // words 60-61: 28-bit addressable sectors
    QByteArray firmware;               // words 23-26, at most 8 characters
};

// Packet devices keep geometry and sectors zero.
AtaIdentifyFields ParseAtaIdentify(const platform::AtaBlock &identify, bool packetDevice);

// Everything one device answers to the identify and SMART queries.
struct AtaSmartReadout
{
    int result = 0;          // 1 when an identify request succeeded
    bool packetDevice = false;
    bool smartValid = false; // SMART ENABLE OPERATIONS succeeded
    bool smartDataRead = false;
    AtaIdentifyFields identify;
    quint32 rawTemperature = 0; // SmartRawTemperature of the data block
    SmartEvaluation evaluation;
};

// IDENTIFY (IDENTIFY PACKET when the plain one is refused); for a non-packet
// device SMART ENABLE, then READ DATA and READ THRESHOLDS (a threshold block
// that cannot be read stays zero). A device that answers no identify request
// gets no further command: result 0 and every field zero.
AtaSmartReadout ReadAtaSmart(platform::AtaDevice &device);
