/*
 * Turns the MemTotal and MemAvailable lines of the kernel's memory report into a used share,
 * unless a hook kept in a file-wide variable answers first.
 */
#include "fs/common/MemoryLoad.h"

#include <QFile>
#include <QList>

namespace {

std::function<double()> gHook;

// The kB value of a "Name:   1234 kB" line; -1 when the line is not there.
qint64 MeminfoValue(const QByteArray &meminfo, const QByteArray &name)
{
    const QList<QByteArray> lines = meminfo.split('\n');
    for (const QByteArray &line : lines) {
        const int colon = line.indexOf(':');
        // The name has to equal the whole text before the colon, so a longer name that contains it
        // does not match.
        if (colon <= 0 || line.left(colon).trimmed() != name)
            continue;
        QByteArray value = line.mid(colon + 1).trimmed();
        const int blank = value.indexOf(' ');
        if (blank >= 0)
            value.truncate(blank);
        bool ok = false;
        const qint64 v = value.toLongLong(&ok);
        return ok && v >= 0 ? v : -1;
    }
    return -1;
}

} // namespace

double MemoryLoadFromMeminfo(const QByteArray &meminfo)
{
    const qint64 total = MeminfoValue(meminfo, "MemTotal");
    const qint64 available = MeminfoValue(meminfo, "MemAvailable");
    if (total <= 0 || available < 0)
        return 0;
    const qint64 used = available >= total ? 0 : total - available;
    // The division is done in integers and drops the fraction: total 3000 and available 1000 give
    // 2000 * 100 / 3000 = 66.
    return double(used * 100 / total);
}

double GetMemoryLoadPercent()
{
    if (gHook)
        return gHook();
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return MemoryLoadFromMeminfo(file.readAll());
}

void SetMemoryLoadHook(std::function<double()> hook)
{
    gHook = std::move(hook);
}
