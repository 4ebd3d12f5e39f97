/*
 * Keeps a ring of saved paths in the settings store and tests whether a path lies on the scanned
 * storage. Adding and reading build their element keys through one function, so both agree on the
 * layout. Adding writes one element, then the size and the running count, and syncs last.
 */
#include "saving/ScanInfoRecentList.h"

#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "platform/SettingsStore.h"
#include "platform/TargetFiles.h"
#include "saving/SaveDestination.h"

#include <QFileInfo>

namespace {

const QString kSaveScanArray = QStringLiteral("SaveScanInformation");
const QString kSaveScanCount = QStringLiteral("SaveScanInformationCount");

} // namespace

QString RecentScanInfoKey(const QString &array, int index)
{
    return array + QLatin1Char('/') + QString::number(index + 1) + QLatin1Char('/') + array;
}

void AddRecentScanInfo(platform::SettingsStore &store, const QString &path)
{
    AddRecentScanInfo(store, path, kSaveScanArray, kSaveScanCount);
}

void AddRecentScanInfo(platform::SettingsStore &store, const QString &path, const QString &array,
                       const QString &countKey)
{
    const int count = store.Value(countKey, 0).toInt();
    const int size = store.Value(array + QStringLiteral("/size"), 0).toInt();
    if (size >= kRecentScanInfoSlots) {
        // The added ten and second modulo keep a negative stored count in range: -3 gives slot 7,
        // while 23 gives slot 3, whose key carries the number 4.
        const int slot = ((count % kRecentScanInfoSlots) + kRecentScanInfoSlots) % kRecentScanInfoSlots;
        store.SetValue(RecentScanInfoKey(array, slot), path);
        // Brings a stored size above ten back to ten.
        store.SetValue(array + QStringLiteral("/size"), kRecentScanInfoSlots);
    } else {
        store.SetValue(RecentScanInfoKey(array, qMax(size, 0)), path);
        store.SetValue(array + QStringLiteral("/size"), qMax(size, 0) + 1);
    }
    // Counted in both branches: starting from an empty store, the eleventh file finds 10 here and
    // replaces slot 0, the oldest.
    store.SetValue(countKey, count + 1);
    store.Sync();
}

QStringList ReadRecentScanInfo(const platform::SettingsStore &store, const QString &array)
{
    QStringList paths;
    const int size = qBound(0, store.Value(array + QStringLiteral("/size"), 0).toInt(), kRecentScanInfoSlots);
    for (int i = 0; i < size; ++i) {
        const QString path = store.Value(RecentScanInfoKey(array, i)).toString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

bool PathOnScanSource(const QString &path, const Drive *drive)
{
    const QString source = SourceStoragePath(drive, false);
    // With either path empty there is nothing to compare, and the answer is false.
    if (source.isEmpty() || path.isEmpty())
        return false;
    // The file is usually new: its folder tells where it would be written.
    const QFileInfo info(path);
    const QString where = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    return platform::DestinationOverlapsSource(where, source);
}
