/*
 * Unpacks one entry of a RAR archive into memory and serves it as a read-only QIODevice. open
 * drives it all: it opens the QtRAR in d->archive, has it placed before the entry, and Unpack then
 * reads through the same libarchive reader into buffer. Reads, pos and size afterwards come from
 * buffer, not from the archive. The archive is either owned or borrowed, as ownsArchive tells, and
 * archive, entry name and case sensitivity can change only while the device is closed.
 */
#include "ui/preview/rar/QtRARFile.h"

#include "ui/preview/rar/QtRAR.h"

#include <QBuffer>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

namespace {

// An entry is unpacked into memory: never more than its header says, and
// never more than this.
constexpr qint64 kMaxEntryBytes = qint64(512) << 20;
constexpr size_t kReadBlock = 65536;

} // namespace

struct QtRARFile::Private
{
    QtRARFile *q = nullptr;
    QString entryName;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    QtRAR *archive = nullptr;
    bool ownsArchive = true;
    int error = 0;
    QBuffer buffer;
    QtRARFileInfo current;
    QByteArray password;

    // Deletes the archive only when owned; a borrowed one is left to its owner. ownsArchive keeps
    // its value, so callers that set a new archive set the flag too.
    void DropOwnedArchive()
    {
        if (ownsArchive)
            delete archive;
        archive = nullptr;
    }

    // The entry the reader stands before, unpacked into the buffer; the
    // result code (0 success).
    int Unpack()
    {
        // The word struct is needed: the member archive hides libarchive's type of that name in
        // this scope.
        struct archive *handle = static_cast<struct archive *>(archive->unrarArcHandle());
        archive_entry *entry = nullptr;
        const int header = archive_read_next_header(handle, &entry);
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            qWarning("QtRARFile::open: cannot read file meta info");
            return header;
        }
        if (archive_entry_is_data_encrypted(entry)) {
            qWarning("QtRARFile::open: encrypted entries are not available on this system");
            return kEncryptedEntryError;
        }
        const qint64 declared = archive_entry_size_is_set(entry) ? qint64(archive_entry_size(entry)) : -1;
        // A missing size is -1 and leaves just the cap. With 100000 bytes declared, the loop takes
        // 65536 and then 34464; one more byte would exceed the limit and fail the whole entry.
        const qint64 limit = declared >= 0 ? qMin(declared, kMaxEntryBytes) : kMaxEntryBytes;
        QByteArray &data = buffer.buffer();
        data.clear();
        // The array was changed without QBuffer's knowledge, so its position has to be put back as
        // well; open has opened the buffer before, as seek needs.
        buffer.seek(0);
        char block[kReadBlock];
        for (;;) {
            const la_ssize_t got = archive_read_data(handle, block, sizeof block);
            if (got == 0)
                break;
            if (got < 0)
                return int(got);
            if (qint64(data.size()) + got > limit) {
                qWarning("QtRARFile::open: the entry is larger than its header says");
                return ARCHIVE_FATAL;
            }
            data.append(block, int(got));
        }
        if (declared >= 0 && qint64(data.size()) != declared) {
            qWarning("QtRARFile::open: the entry is shorter than its header says");
            return ARCHIVE_FATAL;
        }
        buffer.seek(0);
        return 0;
    }
};

QtRARFile::QtRARFile(const QString &archivePath, const QString &entryName, Qt::CaseSensitivity cs, QObject *parent)
    : QIODevice(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->entryName = entryName;
    d->cs = cs;
    d->archive = new QtRAR(archivePath);
    d->ownsArchive = true;
}

QtRARFile::QtRARFile(const QString &archivePath, QObject *parent)
    : QtRARFile(archivePath, QString(), Qt::CaseSensitive, parent)
{
}

QtRARFile::QtRARFile(QObject *parent) : QIODevice(parent), d(std::make_unique<Private>())
{
    d->q = this;
}

// The caller keeps ownership and must keep the archive alive as long as this device may use it.
QtRARFile::QtRARFile(QtRAR *archive, QObject *parent) : QIODevice(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->archive = archive;
    d->ownsArchive = false;
}

QtRARFile::~QtRARFile()
{
    // close still uses the owned archive, so it runs before the archive is deleted.
    if (isOpen())
        close();
    d->DropOwnedArchive();
}

bool QtRARFile::open(QIODevice::OpenMode mode)
{
    return open(mode, QString());
}

bool QtRARFile::open(QIODevice::OpenMode mode, const QString &password)
{
    if (isOpen()) {
        qWarning("QtRARFile::open: already opened");
        return false;
    }
    if (mode != QIODevice::ReadOnly) {
        qWarning("QtRARFile::open: only support ReadOnly OpenMode");
        return false;
    }
    if (!d->archive) {
        qWarning("QtRARFile::open: archive is null");
        return false;
    }
    d->error = 0;
    // QtRAR::open refuses an open archive. A borrowed one is closed here too and loses its list,
    // position and password.
    if (d->archive->isOpen())
        d->archive->close();
    if (!d->archive->open(QtRAR::ModeExtract, password)) {
        d->error = d->archive->error();
        if (d->error == 0)
            d->error = ARCHIVE_FATAL;
        return false;
    }
    d->password = password.toUtf8();
    if (!d->archive->setCurrentFile(d->entryName, d->cs)) {
        qWarning() << "QtRARFile::open: fail to set current file to" << d->entryName;
        d->error = ARCHIVE_FAILED;
        return false;
    }
    if (!d->archive->currentFileInfo(&d->current)) {
        qWarning("QtRARFile::open: fail to get current file info");
        d->error = ARCHIVE_FAILED;
        return false;
    }
    // close empties the buffer but leaves it open, so a second open finds it ready.
    if (!d->buffer.isOpen() && !d->buffer.open(QIODevice::ReadWrite)) {
        qWarning("QtRARFile::open: fail to open buffer");
        d->error = ARCHIVE_FATAL;
        return false;
    }
    // The base class is opened after this, so isOpen() turns true with the entry complete.
    d->error = d->Unpack();
    if (d->error != 0) {
        setOpenMode(QIODevice::NotOpen);
        return false;
    }
    // Unbuffered: every read comes straight from the unpacked bytes, so
    // that pos(), size() and atEnd() are those of the buffer.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void QtRARFile::close()
{
    if (!isOpen())
        return;
    // A borrowed archive stays open for its owner.
    if (d->ownsArchive && d->archive)
        d->archive->close();
    d->buffer.buffer().clear();
    d->buffer.seek(0);
    QIODevice::close();
}

bool QtRARFile::isSequential() const { return true; }
qint64 QtRARFile::pos() const { return d->buffer.pos(); }
qint64 QtRARFile::size() const { return d->buffer.size(); }
bool QtRARFile::atEnd() const { return d->buffer.atEnd(); }
// For a sequential device the base class counts just the bytes it holds itself, such as those from
// ungetChar, so the sum counts none twice.
qint64 QtRARFile::bytesAvailable() const { return d->buffer.bytesAvailable() + QIODevice::bytesAvailable(); }

QString QtRARFile::fileName() const { return d->entryName; }
QString QtRARFile::actualFileName() const { return d->current.name; }
QString QtRARFile::arcName() const { return d->archive ? d->archive->archiveName() : QString(); }
Qt::CaseSensitivity QtRARFile::caseSensitivity() const { return d->cs; }
int QtRARFile::error() const { return d->error; }
qint64 QtRARFile::csize() const { return d->current.packedSize; }
qint64 QtRARFile::usize() const { return d->current.unpackedSize; }
// Null for an owned archive, so no caller gets a pointer that this object may delete.
QtRAR *QtRARFile::rar() const { return d->ownsArchive ? nullptr : d->archive; }

// Asks the archive itself, so it fails once that is closed, while actualFileName keeps answering
// from the copy made in open.
bool QtRARFile::fileInfo(QtRARFileInfo *out)
{
    return d->archive && d->archive->currentFileInfo(out);
}

void QtRARFile::setArchive(QtRAR *archive)
{
    if (isOpen()) {
        qWarning("QtRARFile::setArchive: fail because current archive is opened");
        return;
    }
    d->DropOwnedArchive();
    d->archive = archive;
    d->ownsArchive = false;
}

void QtRARFile::setArchiveName(const QString &path)
{
    if (isOpen()) {
        qWarning("QtRARFile::setArchiveName: fail because current archive is opened");
        return;
    }
    d->DropOwnedArchive();
    d->archive = new QtRAR(path);
    d->ownsArchive = true;
}

void QtRARFile::setFileName(const QString &name, Qt::CaseSensitivity cs)
{
    if (isOpen()) {
        qWarning("QtRARFile::setFileName: fail because current archive is opened");
        return;
    }
    d->entryName = name;
    d->cs = cs;
}

qint64 QtRARFile::readData(char *data, qint64 maxSize)
{
    return d->buffer.read(data, maxSize);
}

// QIODevice demands this function; since open takes ReadOnly alone, QIODevice::write refuses
// before getting here.
qint64 QtRARFile::writeData(const char *, qint64)
{
    qWarning("QtRARFile::writeData: modify archive is not supported");
    return -1;
}
