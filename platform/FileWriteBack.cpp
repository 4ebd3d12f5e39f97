#include "platform/FileWriteBack.h"

#include <fcntl.h>

namespace platform {

void StartWriteBack(int handle, qint64 offset, qint64 bytes)
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (handle >= 0 && offset >= 0 && bytes > 0)
        ::sync_file_range(handle, off64_t(offset), off64_t(bytes), SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(bytes);
#endif
}

} // namespace platform
