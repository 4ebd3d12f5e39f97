// Reads arbitrary bytes as the update server's version file against a few
// installed versions, and each of its lines alone: a line is ignored or
// cut to at most 8 characters with single-digit fields, and a verdict
// names a version only when its flag is set.
#include "update/VersionFile.h"

#include <QByteArray>
#include <QString>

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
    // At most a version file's limit; the checker reads no more.
    if (size > 64 * 1024)
        return 0;
    const QByteArray file(reinterpret_cast<const char *>(data), int(size));
    for (const char *installed : {"12.3.0.2", "9.4.1.0", "", "123.0.0.0"}) {
        const update::VersionFileVerdict verdict = update::EvaluateVersionFile(file, QLatin1String(installed));
        Check(verdict.readable || (!verdict.majorReleaseFound && !verdict.minorUpdateFound));
        Check(verdict.latestUpdateVersion.size() <= 8 && verdict.latestMajorVersion.size() <= 8);
        Check((verdict.majorReleaseFound || verdict.minorUpdateFound)
              == (!verdict.latestUpdateVersion.isEmpty() || !verdict.latestMajorVersion.isEmpty()));
    }
    const std::optional<update::UpdateVersion> line = update::ParseVersionLine(QString::fromLatin1(file));
    if (line) {
        Check(line->text.size() <= 8 && line->major >= 0 && line->major <= 99);
        for (const int digit : {line->minor, line->patch, line->build})
            Check(digit >= 0 && digit <= 9);
    }
    return 0;
}
