// Opens arbitrary bytes as a forensic image and reads it: an E01 or S01
// file, a set of three E01 segments, three split raw fragments, an Ex01
// file or set, or an AFF file or "file_000.aff ..." set. The members are
// files in memory (memfd) reached through links of the set's names in a
// folder of this process. The first byte picks the kind (modulo 5: one EWF
// file, an EWF set, raw fragments, Ex01, AFF) and, for all but the first,
// bytes 1 to 4 the first two members' sizes; the rest are the members'
// bytes. Every read must end and give zeros where it fails; the reader
// stays within the image's size and never reports more failures than
// reads; an AFF file's first page answers disk (6) or volume (7).
#include "core/GlobalApp.h"
#include "forensic/image/ForensicImageParser.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Members {
    int fds[3];
    QString folder;
    Members()
    {
        for (int &fd : fds) {
            fd = memfd_create("member", 0);
            Check(fd >= 0);
        }
        folder = QStringLiteral("/tmp/fuzz_forensic_image_%1").arg(getpid());
        QDir().mkpath(folder);
        const char *names[] = {"x.E01",        "x.E02",        "x.E03",       "x.001", "x.002", "x.003",
                               "file_000.aff", "file_001.aff", "file_002.aff"};
        for (int i = 0; i < 9; ++i)
            QFile::link(QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(fds[i % 3]),
                        folder + QLatin1Char('/') + QLatin1String(names[i]));
    }
    ~Members() { QDir(folder).removeRecursively(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    static Members members;
    const int kind = data[0] % 5;
    size_t lengths[3] = {size - 5, 0, 0};
    if (kind != 0) {
        lengths[0] = std::min<size_t>(size - 5, size_t(data[1] | data[2] << 8));
        lengths[1] = std::min<size_t>(size - 5 - lengths[0], size_t(data[3] | data[4] << 8));
        lengths[2] = size - 5 - lengths[0] - lengths[1];
    }
    size_t at = 5;
    for (int i = 0; i < 3; ++i) {
        Check(ftruncate(members.fds[i], 0) == 0);
        Check(pwrite(members.fds[i], data + at, lengths[i], 0) == ssize_t(lengths[i]));
        at += lengths[i];
    }
    static const char *const chosenNames[] = {"/x.E01", "/x.E01", "/x.002", "/x.E01", "/file_000.aff"};
    static const int types[] = {ForensicImageEwf, ForensicImageEwf, ForensicImageSplitRaw, ForensicImageEwf2,
                                ForensicImageAff};
    const QString chosen = members.folder + QLatin1String(chosenNames[kind]);
    if (kind == 4) {
        const int layout = ForensicImageParser::DetectAffImageLayout(chosen);
        Check(layout == 6 || layout == 7);
    }
    ForensicImageParser parser;
    parser.SetImage(types[kind], chosen);
    parser.OpenImage();
    Check(parser.MediaSize >= 0);
    if (kind == 2)
        Check(parser.MediaSize == qint64(lengths[0] + lengths[1] + lengths[2]) || parser.Members().isEmpty());

    // The image's start, some sectors about its end, and one beyond it.
    const quint64 sectors = quint64(parser.MediaSize) / 512;
    const quint64 starts[] = {0, 61, sectors > 70 ? sectors - 70 : 0, sectors + 8};
    QByteArray buffer(64 * 512, 0);
    quint64 reads = 0, failed = 0;
    for (const quint64 first : starts) {
        for (int step = 0; step < 4 && first + quint64(step) * 64 <= sectors + 8; ++step) {
            buffer.fill('\x5A');
            const bool ok = parser.ReadSectors(chosen, first + quint64(step) * 64, buffer.data(), quint32(buffer.size()));
            ++reads;
            if (!ok)
                ++failed;
            if ((first + quint64(step) * 64) * 512 >= quint64(parser.MediaSize))
                Check(buffer == QByteArray(buffer.size(), 0));
        }
    }
    Check(parser.FailedReads() == failed && failed <= reads);
    parser.FreeReadTables();
    return 0;
}
