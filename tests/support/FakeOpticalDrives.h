// Optical drives made of disc images, in place of the system's: each name
// opens a DiscImageDevice on its image, after `adjust` has had its say on
// the layout. A name listed as denied is refused as for want of rights.
#pragma once

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "platform/DiscImageDevice.h"

#include <QMap>
#include <QSet>

#include <cerrno>
#include <functional>

namespace fakes {

class FakeOpticalDrives final : public platform::OpticalDriveSource
{
public:
    FakeOpticalDrives() { platform::SetOpticalDriveSource(this); }
    ~FakeOpticalDrives() override { platform::SetOpticalDriveSource(nullptr); }

    void Add(const QString &name, const QString &image,
             std::function<void(platform::DiscImageLayout &)> adjust = {})
    {
        m_names.append(name);
        m_images[name] = image;
        if (adjust)
            m_adjust[name] = std::move(adjust);
    }
    void Deny(const QString &name)
    {
        m_names.append(name);
        m_denied.insert(name);
    }

    QStringList Drives() override { return m_names; }
    std::unique_ptr<platform::OpticalDevice> Open(const QString &name, int *error) override
    {
        if (m_denied.contains(name)) {
            *error = EACCES;
            return nullptr;
        }
        QString message;
        auto device = m_images.contains(name) ? platform::DiscImageDevice::Open(m_images[name], &message) : nullptr;
        if (!device) {
            *error = ENOENT;
            return nullptr;
        }
        if (m_adjust.contains(name))
            m_adjust[name](device->Layout());
        *error = 0;
        return device;
    }

private:
    QStringList m_names;
    QMap<QString, QString> m_images;
    QMap<QString, std::function<void(platform::DiscImageLayout &)>> m_adjust;
    QSet<QString> m_denied;
};

// Puts `image` in GlobalApp's drive handle as the selected drive of `info`,
// `drive` reset to media class `mediaClass`. Null with `error` set when
// the image cannot be opened.
inline platform::DiscImageDevice *InsertDiscImage(const QString &image, quint8 mediaClass, CCDInfo &info,
                                                  OpticalDriveRecord &drive, QString *error)
{
    auto device = platform::DiscImageDevice::Open(image, error);
    if (!device)
        return nullptr;
    platform::DiscImageDevice *opened = device.get();
    gApp.OpticalDriveHandle = std::move(device);
    drive = OpticalDriveRecord();
    drive.MediaClass = mediaClass;
    info.SelectedDrive = &drive;
    return opened;
}

} // namespace fakes
