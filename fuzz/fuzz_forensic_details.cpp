// The Load Case page's check and case details over arbitrary bytes: the
// first byte picks the kind (modulo 4): the case texts as an E01 header and
// as an Ex01 text (raw and through zlib's inflate of the file), an E01 file,
// an Ex01 file, an AFF file; the rest is the file (in memory, memfd, reached
// through a link of the kind's name in a folder of this process). Every
// walk must end; the check answers 0, 6 or 7, and no gatherer leaves a
// negative size.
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

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Scratch {
    int fd = -1;
    QString folder;
    Scratch()
    {
        fd = memfd_create("details", 0);
        Check(fd >= 0);
        folder = QStringLiteral("/tmp/fuzz_forensic_details_%1").arg(getpid());
        QDir().mkpath(folder);
        for (const char *name : {"x.E01", "x.Ex01", "file_000.aff"})
            QFile::link(QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(fd),
                        folder + QLatin1Char('/') + QLatin1String(name));
    }
    ~Scratch() { QDir(folder).removeRecursively(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static Scratch scratch;
    Check(ftruncate(scratch.fd, 0) == 0);
    Check(pwrite(scratch.fd, data + 1, size - 1, 0) == ssize_t(size - 1));
    ForensicImageParser parser;
    switch (data[0] % 4) {
    case 0: {
        const QByteArray text(reinterpret_cast<const char *>(data + 1), int(size - 1));
        QMap<QString, QString> into;
        parser.ParseCaseText(text, false, into);
        parser.ParseCaseText(text, true, into);
        const QString path = scratch.folder + QStringLiteral("/x.E01");
        parser.ParseEwfHeaderText(path, 0, size - 1);
        parser.ParseEwf2InfoText(path, 0, quint64(1) << 40);
        break;
    }
    case 1:
    case 2: {
        const bool ex01 = data[0] % 4 == 2;
        const QString path = scratch.folder + (ex01 ? QStringLiteral("/x.Ex01") : QStringLiteral("/x.E01"));
        const quint8 verdict = parser.VerifyFragments(ex01 ? ForensicImageEwf2 : ForensicImageEwf, path);
        Check(verdict == 0 || verdict == 6 || verdict == 7);
        if (ex01)
            parser.GetEwf2Details(path);
        else
            parser.GetEwfDetails(path);
        break;
    }
    default: {
        const QString path = scratch.folder + QStringLiteral("/file_000.aff");
        const quint8 verdict = parser.VerifyFragments(ForensicImageAff, path);
        Check(verdict == 6 || verdict == 7);
        parser.GetAffDetails(path);
        break;
    }
    }
    Check(parser.MediaSize >= 0);
    return 0;
}
