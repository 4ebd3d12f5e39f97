// The index file's cipher and line reader on arbitrary bytes: the first 8
// bytes are the key, the rest one Base64 line for DecryptToString, raw
// cipher bytes for DecryptBytes, and a whole index file for the reader.
// Nothing may crash, and a deciphered line never exceeds the unpack bound.
#include "video_repair/engine/IndexCipher.h"
#include "video_repair/engine/IndexLog.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto previous = qInstallMessageHandler(Quiet); // foreign lines warn each time
    Q_UNUSED(previous);
    if (size < 8)
        return 0;
    quint64 key = 0;
    std::memcpy(&key, data, 8);
    const QByteArray rest(reinterpret_cast<const char *>(data + 8), int(size - 8));

    IndexCipher cipher(key);
    if (cipher.DecryptBytes(rest).size() > qMax(rest.size(), int(IndexCipher::kMaxUnpackedBytes)))
        std::abort();
    cipher.DecryptToString(QString::fromLatin1(rest));

    QByteArray file = rest;
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    IndexLogReader reader(&buffer, key);
    IndexSample sample;
    while (reader.NextSample(&sample)) {
    }
    buffer.seek(0);
    IndexLogReader chunks(&buffer, key);
    quint64 offset = 0, bytes = 0;
    while (chunks.NextChunk(&offset, &bytes)) {
    }
    return 0;
}
