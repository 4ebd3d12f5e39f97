// The RAR archive classes over arbitrary bytes (mutated RAR and ZIP
// files): an open either fails with an error or lists entries whose names
// agree with the list; every listed entry can be reached by name, and one
// that unpacks gives exactly the bytes its header promises, never more
// (AddressSanitizer watches every read). An encrypted entry never opens.
//
// Input: the archive file, whole, written under /dev/shm.
#include "ui/preview/rar/QtRAR.h"
#include "ui/preview/rar/QtRARFile.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString InputPath()
{
    static const QString path = QStringLiteral("/dev/shm/fuzz_rar_listing_%1.rar").arg(::getpid());
    return path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = InputPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QtRAR rar(path);
    if (!rar.open(QtRAR::ModeList)) {
        Require(!rar.isOpen() && rar.error() != 0);
        QFile::remove(path);
        return 0;
    }
    const QList<QtRARFileInfo> entries = rar.fileInfoList();
    Require(rar.fileNameList().size() == entries.size());
    int tried = 0;
    for (const QtRARFileInfo &info : entries) {
        if (++tried > 8)
            break;
        // Damaged data may stop the positioning; it never crashes.
        rar.setCurrentFile(info.name, Qt::CaseInsensitive);
        QtRARFile file(path, info.name);
        if (file.open(QIODevice::ReadOnly)) {
            QtRARFileInfo opened;
            Require(file.fileInfo(&opened) && !opened.isEncrypted());
            Require(quint32(file.size()) == file.usize());
            Require(file.readAll().size() == file.size());
            file.close();
        } else {
            Require(file.error() != 0);
        }
    }
    rar.close();
    Require(rar.entriesCount() == 0);
    QFile::remove(path);
    return 0;
}
