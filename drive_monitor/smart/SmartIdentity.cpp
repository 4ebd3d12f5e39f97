/*
 * Reads a disk's model, serial number and firmware from a "smartctl -a" run. A run with an error
 * text is not parsed, so the record then carries that text and no identity.
 */
#include "drive_monitor/smart/SmartIdentity.h"

#include "drive_monitor/smart/SmartText.h"
#include "drive_monitor/smart/SmartctlRun.h"

namespace monitor {

SmartIdentity ReadSmartIdentityText(const QByteArray &output)
{
    SmartIdentity identity;
    for (const QString &line : SplitSmartLines(output)) {
        // Stops before the attribute section, so nothing below it can overwrite the texts. If a
        // key occurs twice above it, the later line wins.
        if (line.contains(QLatin1String("START OF READ SMART DATA SECTION")))
            break;
        if (line.contains(QLatin1String("Device Model:")) || line.contains(QLatin1String("Model Number:"))) {
            identity.model = LineValue(line);
        } else if (line.contains(QLatin1String("Serial Number:"))) {
            identity.serial = LineValue(line);
        } else if (line.contains(QLatin1String("Firmware Version:"))) {
            identity.firmware = LineValue(line);
            break;
        }
    }
    return identity;
}

SmartIdentity GetDiskIdentityFromSmart(int disk, int timeoutMs)
{
    const SmartctlResult run = RunSmartctl(disk, {QStringLiteral("-a")}, timeoutMs);
    if (!run.errorText.isEmpty()) {
        SmartIdentity identity;
        identity.errorText = run.errorText;
        return identity;
    }
    return ReadSmartIdentityText(run.text);
}

} // namespace monitor
