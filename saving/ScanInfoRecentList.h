// The user store's lists of saved scan-information files, which the result
// page fills and the resume page reads: an array in the settings' array
// form ("<array>/size", element i under "<array>/<i + 1>/<array>") holding
// at most ten full paths, and for "SaveScanInformation" the running count
// "SaveScanInformationCount" of every file saved so far, which chooses the
// element the next file replaces once ten are held.
#pragma once

#include <QString>
#include <QStringList>

struct Drive;

namespace platform {
class SettingsStore;
}

constexpr int kRecentScanInfoSlots = 10;

// The key of element `index` (from 0) of `array`.
QString RecentScanInfoKey(const QString &array, int index);

// Records `path` in "SaveScanInformation": appended while fewer than ten
// are held, else it replaces element count mod 10; the count goes up by one.
void AddRecentScanInfo(platform::SettingsStore &store, const QString &path);
// The same ring over the array `array` and the running count `countKey`.
void AddRecentScanInfo(platform::SettingsStore &store, const QString &path, const QString &array,
                       const QString &countKey);

// The elements of `array` in index order, empty ones left out (a size
// beyond ten reads as ten).
QStringList ReadRecentScanInfo(const platform::SettingsStore &store, const QString &array);

// True when a file written at `path` could land on the storage the scan of
// `drive` reads: the same device, a partition of that disk or the disk of
// that partition, a file system mounted from that image, or the image
// itself. The file need not exist yet.
bool PathOnScanSource(const QString &path, const Drive *drive);
