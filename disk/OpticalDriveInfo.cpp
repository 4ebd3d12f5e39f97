#include "disk/OpticalDriveInfo.h"

CCDInfo::CCDInfo(QObject *parent) : QObject(parent) {}

CCDInfo::~CCDInfo() = default;

void CCDInfo::EnumerateOpticalDrives()
{
    // No optical-disc reader yet: the system offers no drives to list.
    m_driveCount = 0;
}

void CCDInfo::FreeDriveList()
{
    m_driveCount = 0;
}
