// The SMART data of the disk the drive monitor read last: identity texts,
// the ATA attribute rows or the NVMe health-log lines, whether smartctl said
// PASSED before them, and how the run ended. One object of the GUI thread
// holds them; every SMART page reads it and nothing else of smartctl's
// output.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace monitor {

// One row of smartctl's ATA attribute table, with the identity texts of the
// report it came from. Texts are cut to the widths the report and the
// history files were laid out for (counted in UTF-8 bytes, never inside a
// character).
struct SmartAttributeRecord
{
    QString ModelFamily;             // "Model Family:"
    QString DeviceModel;             // "Device Model:" or "Model Number:"
    QString SerialNumber;            // "Serial Number:"
    QString LuWwnDeviceId;           // "LU WWN Device Id:"
    QString FirmwareVersion;         // "Firmware Version:"
    QString UserCapacity;            // in the brackets of "User Capacity:"
    QString SectorSize;              // logical size of "Sector Size(s):"
    QString RotationRate;            // "Rotation Rate:"
    QString AtaVersion;              // "ATA Version is:"
    QString SataVersion;             // "SATA Version is:" without ")"
    QString LocalTime;               // "Local Time is:"
    QString SmartSupport;            // the last "SMART support is:"
    QString OfflineCollectionStatus; // "Never Started" or "Successfully Completed"
    QString SelfTestExecutionStatus; // "Successfully Completed" or empty
    QString OfflineCollectionTime;   // e.g. "288 seconds"
    QString ShortTestPollingTime;    // e.g. "2 minutes"
    QString ExtendedTestPollingTime;
    QString ConveyanceTestPollingTime;

    quint32 Id = 0;         // ID#
    QString AttributeName;  // e.g. "Reallocated_Sector_Ct"
    QString Flag;           // e.g. "0x0033"
    quint32 Value = 0;
    quint32 Worst = 0;
    quint32 Threshold = 0;
    QString Type;           // "Pre-fail" or "Old_age"
    QString Updated;        // "Always" or "Offline"
    QString WhenFailed;     // "-", "FAILING_NOW", "In_the_past"
    QString RawValue;       // first word of RAW_VALUE
};

// One line of the NVMe SMART/Health Information log.
struct NvmeHealthRecord
{
    QString ModelNumber;
    QString SerialNumber;
    QString FirmwareVersion;
    QString Capacity;            // in the brackets of "Size/Capacity:"
    QString FormattedLbaSize;    // e.g. "512 bytes"
    QString LocalTime;
    QString MaxDataTransferSize;
    QString FieldName;           // e.g. "Temperature"
    QString FieldValue;          // e.g. "35 Celsius"
};

// smartctl's overall-health self-assessment.
enum class SmartVerdict : quint8 {
    Unknown, // no health line, and the disk-failing bit was not set
    Passed,
    Failed,
};

struct SmartData
{
    QString SmartModelNumber;
    QString SmartSerialNumber;
    QString SmartFirmwareVersion;
    QString SmartAtaVersion;
    // "PASSED" stood on a line before the attribute table or the NVMe log.
    bool SmartAvailable = false;
    // Which list the last report filled; kept when a report has no marker.
    bool SmartIsNvme = false;
    // A parse rebuilds the list of its kind and leaves the other as it was:
    // choose the list by SmartIsNvme.
    std::vector<SmartAttributeRecord> SmartAttributeList;
    std::vector<NvmeHealthRecord> NvmeHealthList;

    int exitStatus = -1; // smartctl's bit mask; -1 when it did not end by itself
    SmartVerdict verdict = SmartVerdict::Unknown;
    QString errorText;   // why there are no SMART data, as the user reads it
};

} // namespace monitor
