#include "video_repair/engine/CopyByteRange.h"

#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/WindowReader.h"

bool CopyByteRange(WindowReader &source, RebuildOutput &destination, quint64 length, quint64 start,
                   const std::atomic<bool> *stop)
{
    // A range the source does not hold whole is a short read.
    const quint64 size = source.Size();
    if (start > size || length > size - start)
        return false;
    return destination.CopyFrom(source, start, length, stop) && !source.Failed() && !destination.Failed();
}
