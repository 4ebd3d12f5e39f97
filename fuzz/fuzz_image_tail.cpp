// Reads arbitrary bytes as a disk-image file's end, the way the imaging page
// and the Recover From Image page check an image: the whole input is the
// file (a scratch ".img" file), read for both products. An accepted image
// must name a known type with a record of its size, lie inside the file, and
// give back a tail that writes again to the same record and counts.
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fuzz/FuzzTempImage.h"
#include "imaging/engine/ImageTrailer.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FuzzTempImage image("fuzz_image_tail");
    if (image.fd < 0 || ::ftruncate(image.fd, 0) != 0)
        return 0;
    if (size && ::pwrite(image.fd, data, size, 0) != ssize_t(size))
        return 0;
    const QString path = QString::fromStdU16String(image.path);

    for (const quint8 product : {quint8(ProductDataRecovery), quint8(ProductPhotoRecovery)}) {
        const ImageTail tail = ReadImageTail(path, product);
        if (!tail.ok) {
            Check(!tail.error.isEmpty() && !tail.source);
            continue;
        }
        const int recordBytes = ImageRecordBytes(tail.trailer.ImageType);
        Check(recordBytes > 0 && tail.source && tail.source->Kind == tail.Type() && tail.source->Record);
        Check(tail.recordOffset >= 0 && tail.recordOffset + recordBytes + kImageTrailerBytes == qint64(size));
        Check(tail.SectorUnits() >= 1);
        (void)tail.trailer.GetCreatedText();
        (void)tail.trailer.GetSourceName();

        // The record read back writes the same disk-image form again.
        QByteArray again;
        if (const VolumeRecord *v = tail.source->Volume())
            AppendStoredVolumeRecord(again, *v);
        else if (const DiskRecord *d = tail.source->Disk())
            AppendStoredDiskRecord(again, *d);
        Check(again.size() >= recordBytes);
    }
    return 0;
}
