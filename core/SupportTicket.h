// The support-ticket record (GlobalApp::ScanWorkBlock): 1824 bytes of six
// NUL-terminated 8-bit texts in fixed fields, describing the computer and
// the last scan started. The support ticket sends them as the query of the
// ticket form's address.
#pragma once

#include <QString>
#include <QUrlQuery>
#include <QtGlobal>

enum class TicketField : int {
    System = 0,     // "os": the system's name
    ScanType = 1,   // "scantype": "Quick Scan", "Deep Scan", "DVD Scan", "RAW Scan"
    DeviceType = 2, // "devicetype": "Removable", "Fixed", "Image"
    DeviceName = 3, // "devicename": the drive's name or the scanned folder
    DeviceSize = 4, // "devicesize": the drive's size text
    FileSystem = 5, // "filesystem": "FAT32", "exFAT", "NTFS", ...
};
constexpr int kTicketFieldCount = 6;
constexpr int kTicketBlockBytes = 1824;

struct TicketFieldPlace
{
    int offset;
    int size;
    const char *queryKey;
};
const TicketFieldPlace &TicketFieldAt(TicketField field);

// Zeroes the field, then copies the text's UTF-8 form into it when that is
// shorter than the field (a NUL stays behind it); a longer text leaves the
// field empty. A null block is left alone.
void WriteTicketField(quint8 *block, TicketField field, const QString &text);
// The field's text up to its NUL (never past the field); empty for a null
// block.
QString ReadTicketField(const quint8 *block, TicketField field);
// The six items "os" ... "filesystem" in that order, empty ones included.
QUrlQuery TicketQuery(const quint8 *block);
