// Reading whole files of an NTFS image through NTFileSys::ReadFileContent
// against icat (the Sleuth Kit) over the same inodes in the same run. Both
// sides hash what they read (SHA-256) and the hashes must agree. icat runs
// first over every file once so that the image is in the page cache for
// both. The reader's total time must stay at or below icat's (ratio <= 1.0).
//
// Usage: bench_ntfs_read [folder]
//   The image is <folder>/ntfs.img (default folder $TMPDIR or /tmp, then
//   "sx_ntfs_bench"); when missing it is built with
//   tests/fixtures/make_ntfs_bench.sh (1 GiB, needs root and FUSE), found
//   through SX_SOURCE_DIR or next to the build folder.
#include "SourceTree.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundEntry.h"

#include "tests/support/NtfsImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

struct File
{
    quint32 inode;
    quint64 size;
    QString path;
};

QByteArray Run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir(qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp")))
                                          .filePath(QStringLiteral("sx_ntfs_bench"));
    QDir().mkpath(folder);
    const QString image = folder + QStringLiteral("/ntfs.img");
    if (!QFile::exists(image)) {
        std::printf("building %s ...\n", qPrintable(image));
        std::fflush(stdout);
        const int rc = QProcess::execute(QStringLiteral("bash"),
                                         {SourceTree() + QStringLiteral("/tests/fixtures/make_ntfs_bench.sh"), folder});
        if (rc != 0) {
            std::fprintf(stderr, "cannot build the image (exit %d)\n", rc);
            return rc == 77 ? 0 : 1;
        }
    }

    // Every allocated regular file with its size (istat's $DATA size).
    std::vector<File> files;
    static const QRegularExpression entry(QStringLiteral("^r/r (\\d+)-128-\\d+:\\t(.*)$"));
    static const QRegularExpression size(
        QStringLiteral("Type: \\$DATA \\(128-\\d+\\)\\s+Name: N/A\\s+(?:Non-)?Resident[^\\n]*?size: (\\d+)"));
    for (const QString &line : QString::fromUtf8(Run(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image})).split('\n')) {
        const auto m = entry.match(line);
        if (!m.hasMatch() || m.captured(2).startsWith('$') || m.captured(2).contains(':'))
            continue;
        const quint32 inode = m.captured(1).toUInt();
        const auto s = size.match(QString::fromUtf8(Run(QStringLiteral("istat"), {image, QString::number(inode)})));
        if (!s.hasMatch() || s.captured(1).toULongLong() == 0)
            continue;
        files.push_back({inode, s.captured(1).toULongLong(), m.captured(2)});
    }
    if (files.empty()) {
        std::fprintf(stderr, "no files found in %s\n", qPrintable(image));
        return 1;
    }

    // Warm-up pass, then the timed icat pass.
    for (const File &f : files)
        Run(QStringLiteral("icat"), {image, QString::number(f.inode)});
    std::vector<QByteArray> icatHashes;
    quint64 bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (const File &f : files) {
        const QByteArray data = Run(QStringLiteral("icat"), {image, QString::number(f.inode)});
        icatHashes.push_back(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        bytes += quint64(data.size());
    }
    const double icatSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    NTFileSys reader;
    if (!OpenNtfsImage(reader, image)) {
        std::fprintf(stderr, "cannot open %s as NTFS\n", qPrintable(image));
        return 1;
    }
    std::vector<quint8> recordCopy(kRecordCopyBytes);
    int mismatches = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        FoundEntry e{};
        e.id = files[i].inode;
        e.size = files[i].size;
        e.attributes = kAttrFile;
        quint32 length = 0, clusters = 0;
        quint8 resident = 0;
        QByteArray hash;
        if (reader.ReadFileContent(e, e.size, &length, &clusters, &resident, recordCopy.data()))
            hash = QCryptographicHash::hash(
                QByteArray::fromRawData(reinterpret_cast<const char *>(gApp.ReadBuffer), int(e.size)),
                QCryptographicHash::Sha256);
        gApp.FreeReadBuffer();
        if (hash != icatHashes[i]) {
            ++mismatches;
            std::fprintf(stderr, "mismatch: %s (inode %u)\n", qPrintable(files[i].path), files[i].inode);
        }
    }
    const double readerSeconds = timer.nsecsElapsed() / 1e9;

    std::printf("files: %zu, bytes: %.1f MiB, mismatches: %d\n", files.size(), bytes / 1048576.0, mismatches);
    std::printf("icat (one process per file): %.3f s\n", icatSeconds);
    std::printf("ReadFileContent:             %.3f s\n", readerSeconds);
    std::printf("ratio reader / icat: %.2f (target <= 1.0)\n", readerSeconds / icatSeconds);
    return mismatches ? 1 : 0;
}
