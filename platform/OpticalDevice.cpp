/*
 * Keeps one process-wide source of optical drives: the built-in one, which lists sysfs entries and
 * opens them through SgOpticalDevice, or the one installed last. OpticalDrives chooses at each
 * call, so a reference taken earlier does not follow a later SetOpticalDriveSource. The installed
 * source is not owned, and no lock guards the pointer.
 */
#include "platform/OpticalDevice.h"

#include "platform/SgOpticalDevice.h"

#include <QDir>

#include <algorithm>

namespace platform {

namespace {

class SystemOpticalDrives final : public OpticalDriveSource
{
public:
    QStringList Drives() override { return OpticalDriveNames(); }
    std::unique_ptr<OpticalDevice> Open(const QString &name, int *error) override
    {
        return SgOpticalDevice::Open(name, error);
    }
};

OpticalDriveSource *g_source = nullptr;

} // namespace

OpticalDriveSource &OpticalDrives()
{
    static SystemOpticalDrives system;
    return g_source ? *g_source : system;
}

void SetOpticalDriveSource(OpticalDriveSource *source)
{
    g_source = source;
}

QStringList OpticalDriveNames(const QString &sysRoot)
{
    QStringList names;
    const QStringList entries = QDir(sysRoot + QStringLiteral("/class/block"))
                                    .entryList({QStringLiteral("sr*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numbered = false;
        entry.midRef(2).toUInt(&numbered);
        if (numbered)
            names.append(entry);
    }
    // Compares the numbers, since a text sort would put "sr10" before "sr2".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.midRef(2).toUInt() < b.midRef(2).toUInt();
    });
    return names;
}

} // namespace platform
