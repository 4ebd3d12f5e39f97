// Model, serial number and the removable/external flag of a physical disk as
// the drive list shows them, plus the table of storage bus names.
#pragma once

#include "platform/SysfsDiskIdentity.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// The result of GetDiskModelAndSerial: zero-terminated UTF-8 texts.
struct DiskModelInfo
{
    char model[128] = {};
    char serial[128] = {};
    quint8 removable = 0; // 1: removable medium or an external (USB) disk
};

// Every blank-separated word starts in upper case; words are joined by one blank.
QString CapitalizeWords(const QString &text);

// The model text of the drive list: "_" becomes a blank, then CapitalizeWords.
QString CleanDiskModel(const QString &model);

// UTF-8 of `text` cut to at most `maxBytes` bytes without splitting a character.
QByteArray Utf8Cut(const QString &text, int maxBytes);

// Builds the record from what sysfs tells about the disk; null when the disk
// is unknown or tells neither model nor serial number.
std::unique_ptr<DiskModelInfo> MakeDiskModelInfo(const platform::SysfsDiskIdentity &identity);

// Model and serial of the disk /sys/block/<blockName>; null as above.
std::unique_ptr<DiskModelInfo> GetDiskModelAndSerialOfBlock(const QString &blockName,
                                                            const QString &sysRoot = QStringLiteral("/sys"));

// Names of the storage bus types, indexed by the bus type number.
enum BusType : quint8 {
    BusUnknown = 0,
    BusScsi = 1,
    BusAtapi = 2,
    BusAta = 3,
    Bus1394 = 4,
    BusSsa = 5,
    BusFibre = 6,
    BusUsb = 7,
    BusRaid = 8,
};
extern const std::array<const char *, 9> BusTypeNames;

// The bus type of a Linux transport name (lsblk's TRAN column, or the
// transport of SysfsDiskIdentity): usb 7, ata/sata 3, scsi/sas 1, ieee1394 4,
// anything else 0.
quint8 BusTypeFromTransport(const QString &transport);
