// The drive monitor's attribute history read back from arbitrary files: the
// first two bytes say how much of the input is the date list, the rest is
// the INI file of the day sections. Reading, recording a day and trimming
// never crash, and the list holds at most ten days afterwards.
#include "drive_monitor/smart/AttributeHistory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

void Write(const QString &path, const char *data, qint64 size)
{
    QFile file(path);
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(data, size) == size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where the system has it: the history writer syncs its files,
    // and a sync per run on a disk would make the run slow, not thorough.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_monitor_history-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_monitor_history-XXXXXX"));
    Require(dir.isValid());
    if (size < 2)
        return 0;
    const size_t datesSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const char *dates = reinterpret_cast<const char *>(data + 2);
    const monitor::AttributeHistoryPaths paths = monitor::HistoryPathsOf(dir.path(), QStringLiteral("FUZZ"), QString());
    Write(paths.dates, dates, qint64(datesSize));
    Write(paths.sections, dates + datesSize, qint64(size - 2 - datesSize));

    const QStringList days = monitor::ReadHistoryDates(paths.dates);
    for (const QString &day : days)
        monitor::ReadHistoryValue(paths.sections, day, QStringLiteral("Power Cycle Count"));
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0));
    monitor::AppendHistoryDate(paths.dates, monitor::HistoryDayName(now.date()));
    monitor::TrimAttributeHistory(paths.dates, paths.sections);
    {
        monitor::HistoryDayWriter writer(paths.sections, now);
        writer.SetValue(QStringLiteral("Power Cycle Count"), QStringLiteral("1"));
    }
    const QStringList kept = monitor::ReadHistoryDates(paths.dates);
    Require(kept.size() <= monitor::kHistoryDays);
    return 0;
}
