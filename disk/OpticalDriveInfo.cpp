#include "disk/OpticalDriveInfo.h"

CCDInfo::CCDInfo(QObject *parent) : QObject(parent) {}

CCDInfo::~CCDInfo() = default;

void CCDInfo::EnumerateOpticalDrives()
{
    // No optical-disc reader yet: the system offers no drives to list.
    FreeDriveList();
}

void CCDInfo::FreeDriveList()
{
    m_drives.clear();
    m_current = -1;
}

void CCDInfo::AppendDrive(const OpticalDriveEntry &drive)
{
    m_drives.append(drive);
}

int CCDInfo::MediumCount() const
{
    int count = 0;
    for (const OpticalDriveEntry &drive : m_drives)
        if (drive.MediumPresent)
            ++count;
    return count;
}

const OpticalDriveEntry *CCDInfo::CurrentDrive() const
{
    return m_current >= 0 && m_current < m_drives.size() ? &m_drives[m_current] : nullptr;
}

void CCDInfo::SetCurrentDrive(int position)
{
    m_current = position >= 0 && position < m_drives.size() ? position : -1;
}
