// The chunk walk of an AFF4-L logical image over arbitrary bytes: the input
// is the image's container, and its first 24 bytes also name one file's
// fragment (data header, index header, index length) and size. The walk
// never crashes, never hands on more than the file's size, and the
// container is only read. The same bytes are then indexed as a container
// (every stream walked for the size the index gave it) and their case
// details gathered.
#include "core/GlobalApp.h"
#include "forensic/image/ForensicCloudParser.h"
#include "fs/logical_image/LogicalImageFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

quint32 Le32(const uint8_t *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_logical_image-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/fuzz_logical_image-XXXXXX"));
    Require(dir.isValid());
    if (size < 24)
        return 0;
    const QString path = dir.filePath(QStringLiteral("image.zip"));
    {
        QFile f(path);
        Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Require(f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    // Two fragments: the one the input names, then the same one again.
    CloudFileFragment second;
    second.dataHeaderOffset = Le32(data);
    second.indexHeaderOffset = Le32(data + 4);
    second.indexLength = Le32(data + 8);
    CloudFileFragment first = second;
    first.next = &second;
    CloudFileItem item;
    item.id = 1;
    item.fragments = &first;
    const quint64 fileSize = Le32(data + 12) % (4u * kCloudChunkBytes + 7);
    quint64 fed = 0;
    const ContentFeedResult r = FeedCloudFile(path, item, fileSize, [&](const quint8 *bytes, quint32 n) {
        Require(bytes != nullptr && n <= kCloudChunkBytes);
        fed += n;
        return data[16] != 0xAB || fed < kCloudChunkBytes;
    });
    Require(fed <= fileSize && r.fed == fed);
    Require(r.broken || fed == fileSize || r.stopped);

    ForensicCloudParser &parser = ProgramCloudParser();
    parser.FreeStreams();
    parser.IndexStreams(path);
    for (const CloudFileItem *i = gApp.CloudFileList; i; i = i->next) {
        quint64 streamed = 0;
        FeedCloudFile(path, *i, i->size, [&](const quint8 *, quint32 n) {
            streamed += n;
            return true;
        });
        Require(streamed <= i->size);
    }
    parser.FreeStreams();
    parser.GetDetails(path);
    return 0;
}
