#include "photo_repair/engine/PhotoRoads.h"
#include "photo_repair/raw_previews/RawExtractors.h"

#include <QFile>

#include <sys/stat.h>

namespace raw_previews {

void ExtractFromPath(jpg_repair &engine, const QString &path, DeviceExtractor extract)
{
    // A FIFO or device node would block the open or read without end.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    RawPreviewFile raw(file, path);
    if (!raw.Usable()) {
        qCDebug(lcPhotoRepair) << "refused: 4 GiB or larger" << path;
        return;
    }
    extract(engine, raw);
}

} // namespace raw_previews
