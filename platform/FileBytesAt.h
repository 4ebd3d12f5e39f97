// A positioned read of a file given by its path, opened read-only for this
// one read and closed again: readers of image containers call it from any
// thread, nothing is kept between calls.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Reads up to `count` bytes at `offset` of the file at `path` into
// `buffer`; the number of bytes read (fewer at the end of the file, 0 past
// it), or -1 when the file cannot be opened or read. Bytes not read keep
// what the buffer held.
qint64 ReadFileBytesAt(const QString &path, quint64 offset, void *buffer, quint32 count);

// The size of the file at `path`, -1 when it cannot be opened.
qint64 FileSizeAt(const QString &path);

} // namespace platform
