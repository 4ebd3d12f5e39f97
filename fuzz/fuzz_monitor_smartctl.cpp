// Reads arbitrary bytes as smartctl's "-a" report the way the drive monitor
// does: the section markers, the ATA and NVMe passes, the identity read, the
// run's error sentence and the whole load with an exit code; and as its
// self-test answers: the capabilities and status of "-c" and the newest
// entry of "-l selftest".
#include "drive_monitor/smart/SelfTestReport.h"
#include "drive_monitor/smart/SmartIdentity.h"
#include "drive_monitor/smart/SmartOutputParser.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool Fits(const QString &text, int widthBytes)
{
    return text.toUtf8().size() < widthBytes;
}

void CheckRecords(const monitor::SmartData &data)
{
    for (const monitor::SmartAttributeRecord &row : data.SmartAttributeList) {
        Check(Fits(row.DeviceModel, 128) && Fits(row.UserCapacity, 32) && Fits(row.SectorSize, 32));
        Check(Fits(row.AttributeName, 256) && Fits(row.WhenFailed, 256) && Fits(row.RawValue, 128));
        Check(Fits(row.ShortTestPollingTime, 128) && Fits(row.ConveyanceTestPollingTime, 128));
    }
    for (const monitor::NvmeHealthRecord &row : data.NvmeHealthList)
        Check(Fits(row.FieldName, 200) && Fits(row.FieldValue, 200) && Fits(row.Capacity, 32));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte stands for smartctl's exit code, the rest for its output.
    const int exitCode = size > 0 ? data[0] : 0;
    const QByteArray output(reinterpret_cast<const char *>(data) + (size > 0 ? 1 : 0),
                            int(size > 0 ? size - 1 : 0));

    for (const bool nvme : {false, true}) {
        monitor::SmartData parsed;
        parsed.SmartIsNvme = nvme;
        monitor::ParseSmartAttributes(output, parsed);
        Check(parsed.SmartIsNvme == nvme);
        Check(nvme ? parsed.SmartAttributeList.empty() : parsed.NvmeHealthList.empty());
        CheckRecords(parsed);
    }

    platform::SmartctlReport report;
    report.started = report.ran = true;
    report.exitCode = exitCode;
    report.text = output;
    monitor::SmartctlResult run;
    run.ran = true;
    run.exitCode = exitCode;
    run.text = output;
    run.errorText = monitor::SmartctlRunErrorText(report);
    monitor::SmartData loaded;
    monitor::LoadSmartData(run, loaded);
    CheckRecords(loaded);
    if (!loaded.errorText.isEmpty())
        Check(loaded.SmartAttributeList.empty() && loaded.NvmeHealthList.empty() && !loaded.SmartAvailable);
    if (exitCode & monitor::SmartExitDiskFailing)
        Check(loaded.errorText.isEmpty() ? loaded.verdict == monitor::SmartVerdict::Failed
                                         : loaded.verdict == monitor::SmartVerdict::Unknown);

    const monitor::SmartIdentity identity = monitor::ReadSmartIdentityText(output);
    Check(identity.errorText.isEmpty());

    const monitor::SelfTestCapabilities caps = monitor::ReadSelfTestCapabilities(output);
    Check(caps.shortMinutes >= 0 && caps.extendedMinutes >= 0);
    Check(caps.hasShortTime || caps.shortMinutes == 0);
    const monitor::SelfTestStatus status = monitor::ReadSelfTestStatus(output);
    Check((status.state == monitor::SelfTestState::Unknown) == (status.code < 0));
    Check(status.code <= 255);
    Check(status.state == monitor::SelfTestState::Running ? status.remainingPercent >= 0
                                                          : status.remainingPercent == -1);
    const monitor::SelfTestLogEntry entry = monitor::ReadNewestSelfTestLogEntry(output);
    Check(entry.found || entry.result == monitor::SelfTestLogResult::NotAvailable);
    return 0;
}
