// A disc image as the only optical drive of a bench tool: an .iso, or a
// .cue sheet with its .bin read as a CD.
#pragma once

#include "platform/DiscImageDevice.h"
#include "platform/OpticalDevice.h"

#include <QString>
#include <QStringList>

class DiscImageDrive final : public platform::OpticalDriveSource
{
public:
    explicit DiscImageDrive(const QString &path) : m_path(path) { platform::SetOpticalDriveSource(this); }
    ~DiscImageDrive() override { platform::SetOpticalDriveSource(nullptr); }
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

private:
    QString m_path;
};
