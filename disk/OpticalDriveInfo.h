// The optical-drive information object of the drive list. The optical-disc
// readers fill it; until they arrive it lists no drives.
#pragma once

#include <QObject>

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

    int DriveCount() const { return m_driveCount; }

private:
    int m_driveCount = 0;
};
