// Share of physical memory in use, for the readers' low-memory question.
#pragma once

#include <QByteArray>

#include <functional>

// (MemTotal - MemAvailable) x 100 / MemTotal from /proc/meminfo, as a whole
// number of percent in a double; 0 when the file cannot be read or lacks
// either line. A hook set by SetMemoryLoadHook answers instead.
double GetMemoryLoadPercent();

// The same computation on the text of /proc/meminfo.
double MemoryLoadFromMeminfo(const QByteArray &meminfo);

// Tests put a chosen value in place of the system's (an empty function
// restores /proc/meminfo). Not thread-safe: set before the scan starts.
void SetMemoryLoadHook(std::function<double()> hook);
