// The byte-range copy of the AVI and MPEG rebuilds.
#pragma once

#include <QtGlobal>

#include <atomic>

class RebuildOutput;
class WindowReader;

// Copies `length` bytes of `source` from `start` to the output's end.
// False when the source ends (or fails to read) before the range does,
// when a write fails, or when `stop` is raised between blocks: the caller
// then reports the rebuild failed.
bool CopyByteRange(WindowReader &source, RebuildOutput &destination, quint64 length, quint64 start,
                   const std::atomic<bool> *stop);
