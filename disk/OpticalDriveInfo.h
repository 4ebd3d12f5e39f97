// The optical-drive information object of the drive list: one record per
// CD, DVD or Blu-ray drive, in enumeration order, with the current record
// that the Recover From page chose. The optical-disc readers fill it; until
// they arrive the enumeration lists no drives.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

struct OpticalDriveEntry
{
    quint8 Index = 0;             // from 0, in enumeration order
    quint8 DiscStatus = 0;        // 0: empty disc
    quint32 MediumPresent = 0;    // 1 when the drive's geometry could be read
    quint32 UnreadableMedium = 0; // 1 when no medium or no table of contents could be read
    QString DeviceType;           // "CD-ROM", "DVD" or "Unknown"
    QString DeviceName;           // the device node's name ("sr0")
    quint64 DiscSize = 0;         // bytes
    QString VolumeLabel;
};

class CCDInfo : public QObject
{
    Q_OBJECT
public:
    explicit CCDInfo(QObject *parent = nullptr);
    ~CCDInfo() override;

    // Fills the drive list with the CD, DVD and Blu-ray drives present.
    void EnumerateOpticalDrives();
    // Frees the drive list and the media list and empties both.
    void FreeDriveList();

    // Adds a record at the end (the enumeration's own step).
    void AppendDrive(const OpticalDriveEntry &drive);

    int DriveCount() const { return m_drives.size(); }
    // Drives whose medium could be read.
    int MediumCount() const;
    const QList<OpticalDriveEntry> &Drives() const { return m_drives; }

    // The record chosen as scan source; null when none.
    const OpticalDriveEntry *CurrentDrive() const;
    void SetCurrentDrive(int position);

private:
    QList<OpticalDriveEntry> m_drives;
    int m_current = -1;
};
