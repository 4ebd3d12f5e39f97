// Reads arbitrary bytes as a smartctl "-a" report the way the notifier does:
// its health and performance figures, the temperature, the assessment, and
// the pictures of their bands. The figures must stay in their ranges.
#include "notifier/NotifierFigures.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray report(reinterpret_cast<const char *>(data), int(size));
    const int health = GetSmartHealthPercent(report);
    Check(health >= 0 && health <= 100);
    const int performance = GetSmartPerformancePercent(report);
    Check(performance == 0 || performance == 50 || performance == 100);
    Check(!report.isEmpty() || (health == 0 && performance == 0));
    int celsius = 0;
    if (TemperatureNumber(ParseSmartTemperature(report), &celsius)) {
        Check(celsius >= -100 && celsius <= 1000);
        Check(!TemperaturePicture(celsius).isEmpty());
    }
    Check(!PassedBeforeTemperature(report) || ReportPassed(report));
    ReportFailed(report, int(size));
    Check(!HealthPicture(health).isEmpty() && !PerformancePicture(performance).isEmpty());
    return 0;
}
