// Reads arbitrary bytes as a smartctl report.
#include "disk/SmartReport.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    // abort() rather than assert(), so a failed check still ends the run in builds that define
    // NDEBUG.
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray report(reinterpret_cast<const char *>(data), int(size));
    SmartValueList values;
    (void)IsNvmeSmartReport(report);
    const quint8 health = ParseSmartOutput(report, values);
    // A health of 1 aborts just as 4 does: the accepted values have a gap.
    Check(health == 0 || health == 2 || health == 3);
    for (const SmartValue &node : values)
        Check(node.name.size() <= SmartValue::kMaxBytes && node.value.size() <= SmartValue::kMaxBytes);
    const int temperature = LastSmartTemperature(values);
    // An empty list must also give a value in the unsigned 16-bit range, so -1 cannot stand for no
    // temperature.
    Check(temperature >= 0 && temperature <= 65535);
    return 0;
}
