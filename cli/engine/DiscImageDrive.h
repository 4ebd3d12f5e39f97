// A disc image as the only optical drive of a run without windows (an
// .iso, or a .cue sheet with its .bin read as a CD): enumerated, selected,
// in the drive handle and named for the disc root while the object lives;
// the scan engine in GlobalApp::CdReader goes with it. The command-line
// program and the bench tools take discs through it.
#pragma once

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "platform/DiscImageDevice.h"
#include "platform/OpticalDevice.h"

#include <QString>
#include <QStringList>

class DiscImageDrive final : public platform::OpticalDriveSource
{
public:
    explicit DiscImageDrive(const QString &path) : m_path(path)
    {
        platform::SetOpticalDriveSource(this);
        Info.EnumerateOpticalDrives();
        int error = 0;
        if (Info.DriveListHead)
            gApp.OpticalDriveHandle = Open(QString(), &error);
        if (!gApp.OpticalDriveHandle)
            return;
        Info.SelectedDrive = Info.DriveListHead;
        gApp.OpticalDriveInfo = &Info;
        gApp.ScannedOpticalDrive = Info.SelectedDrive;
    }
    ~DiscImageDrive() override
    {
        delete gApp.CdReader;
        gApp.CdReader = nullptr;
        gApp.OpticalDriveHandle.reset();
        gApp.OpticalDriveInfo = nullptr;
        gApp.ScannedOpticalDrive = nullptr;
        Info.FreeDriveList();
        platform::SetOpticalDriveSource(nullptr);
    }
    // The selected drive; null when the image could not be read.
    OpticalDriveRecord *Drive() const { return gApp.OpticalDriveHandle ? Info.SelectedDrive : nullptr; }

    QStringList Drives() override { return {QStringLiteral("image")}; }
    std::unique_ptr<platform::OpticalDevice> Open(const QString &, int *error) override
    {
        QString message;
        auto device = platform::DiscImageDevice::Open(m_path, &message);
        *error = device ? 0 : 2;
        if (!device)
            return nullptr;
        if (m_path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
            device->Layout().profile = 0x08; // CD-ROM
        return device;
    }

    CCDInfo Info;

private:
    QString m_path;
};
