/*
 * Lists a RAR archive's entries through libarchive and places its reader before a chosen one. The
 * reader only moves forward, so going back means closing it and opening the file again: open does
 * this after ReadEntryList has run through the entries, and setCurrentFile before each search. The
 * list, both name indexes and currentIndex count entries in archive order, which ties an index to
 * the number of headers to skip. Private holds the state; between calls, mode is ModeClosed
 * exactly when handle is null.
 */
#include "ui/preview/rar/QtRAR.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>

#include <archive.h>
#include <archive_entry.h>

namespace {

constexpr quint32 kEncryptedFlag = 0x04;
constexpr quint32 kFolderAttribute = 0x10;
constexpr quint32 kFileAttribute = 0x20;
constexpr size_t kReadBlock = 65536;

// The modification time in local time as an MS-DOS date and time; 0 before
// 1980 or after 2107 (libarchive turns a stored 0 into 30 November 1979,
// which stays no date).
quint32 DosTimeOf(time_t seconds)
{
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::LocalTime);
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    if (!stamp.isValid() || date.year() < 1980 || date.year() > 2107)
        return 0;
    // Seven bits hold the year from 1980, and seconds count in steps of two. 15 March 2024,
    // 10:30:20 packs as year 44, month 3, day 15, hour 10, minute 30 and second 10, giving
    // 0x586F53CA; 10:30:21 gives the same.
    return (quint32(date.year() - 1980) << 25) | (quint32(date.month()) << 21) | (quint32(date.day()) << 16)
           | (quint32(time.hour()) << 11) | (quint32(time.minute()) << 5) | quint32(time.second() / 2);
}

QString EntryName(archive_entry *entry)
{
    // The wide name comes first, then UTF-8, then the local 8-bit one, as libarchive returns null
    // for a form it cannot produce. The texts belong to the entry, so they are copied into the
    // QString.
    if (const wchar_t *wide = archive_entry_pathname_w(entry))
        return QString::fromWCharArray(wide);
    if (const char *utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char *plain = archive_entry_pathname(entry))
        return QString::fromLocal8Bit(plain);
    return QString();
}

} // namespace

struct QtRAR::Private
{
    QtRAR *q = nullptr;
    OpenMode mode = ModeClosed;
    int error = 0;
    QString archivePath;
    archive *handle = nullptr;
    QString comment;
    bool headersEncrypted = false;
    bool filesEncrypted = false;
    QString password;
    bool listed = false;
    QList<QtRARFileInfo> entries;
    QHash<QString, int> nameIndex;      // NameIndex
    QHash<QString, int> lowerNameIndex; // LowerNameIndex
    int currentIndex = 0;

    // Only forgets the handle, so an open reader must go through FreeHandle first, as in close.
    // archivePath stays, which lets the same object be opened again.
    void ResetState()
    {
        entries.clear();
        nameIndex.clear();
        lowerNameIndex.clear();
        comment.clear();
        password.clear();
        headersEncrypted = filesEncrypted = false;
        mode = ModeClosed;
        error = 0;
        handle = nullptr;
        currentIndex = 0;
        listed = false;
    }

    void FreeHandle()
    {
        if (handle)
            archive_read_free(handle);
        handle = nullptr;
    }

    // A fresh reader on the archive, RAR formats only; the result code.
    int OpenHandle()
    {
        handle = archive_read_new();
        if (!handle)
            return ARCHIVE_FATAL;
        archive_read_support_format_rar(handle);
        archive_read_support_format_rar5(handle);
        if (!password.isEmpty())
            archive_read_add_passphrase(handle, password.toUtf8().constData());
        const QString path = archivePath.left(MAX_ARC_NAME_SIZE - 1);
        const int result = archive_read_open_filename(handle, QFile::encodeName(path).constData(), kReadBlock);
        if (result == ARCHIVE_OK)
            return 0;
        // The error number lives in the reader, so it is fetched before FreeHandle destroys it;
        // where it is 0, the non-zero result stands in and still marks a failure.
        const int code = archive_errno(handle);
        FreeHandle();
        return code != 0 ? code : result;
    }

    void ReadEntryList()
    {
        if (mode == ModeClosed || listed)
            return;
        entries.clear();
        nameIndex.clear();
        lowerNameIndex.clear();
        archive_entry *entry = nullptr;
        for (int i = 0;; ++i) {
            // The end of the archive and a failed read both end the list here; a warning still
            // leaves a usable header.
            const int result = archive_read_next_header(handle, &entry);
            if (result != ARCHIVE_OK && result != ARCHIVE_WARN)
                break;
            QtRARFileInfo info;
            info.name = EntryName(entry);
            info.archivePath = archivePath;
            info.unpackedSize = quint32(quint64(archive_entry_size(entry)));
            info.dosTime = archive_entry_mtime_is_set(entry) ? DosTimeOf(archive_entry_mtime(entry)) : 0;
            info.attributes = archive_entry_filetype(entry) == AE_IFDIR ? kFolderAttribute : kFileAttribute;
            if (archive_entry_is_encrypted(entry)) {
                info.headerFlags |= kEncryptedFlag;
                filesEncrypted = true;
            }
            info.archiveComment = comment;
            entries.append(info);
            // i is also the entry's place in entries. Of "A.txt" at 0 and "a.txt" at 1, nameIndex
            // keeps both, while lowerNameIndex keeps 1 alone.
            nameIndex.insert(info.name, i);
            lowerNameIndex.insert(info.name.toLower(), i);
            if (archive_read_data_skip(handle) != ARCHIVE_OK)
                break;
        }
        if (archive_read_has_encrypted_entries(handle) > 0)
            filesEncrypted = true;
        // Set even when the list ended early: it ends the recursion from open through Reopen back
        // to open.
        listed = true;
    }

    // Back to the first entry: the reader closed and the archive opened
    // again with the same mode and password (the list stays).
    bool Reopen()
    {
        // open refuses unless mode is ModeClosed, so the old mode is saved before it is cleared;
        // close would not do here, since it drops the list.
        const OpenMode previous = mode;
        FreeHandle();
        currentIndex = 0;
        mode = ModeClosed;
        return q->open(previous, password);
    }
};

QtRAR::QtRAR() : d(std::make_unique<Private>())
{
    d->q = this;
}

QtRAR::QtRAR(const QString &archivePath) : QtRAR()
{
    d->archivePath = archivePath;
}

QtRAR::~QtRAR()
{
    close();
}

bool QtRAR::open(OpenMode mode, const QString &password)
{
    if ((mode != ModeList && mode != ModeExtract) || d->mode != ModeClosed)
        return false;
    // Reopen passes d->password itself, so the argument can be the very member assigned next; the
    // copy keeps the two apart.
    const QString keptPassword = password;
    d->password = keptPassword;
    d->error = d->OpenHandle();
    d->currentIndex = 0;
    d->comment.clear();
    if (d->error != 0) {
        d->mode = ModeClosed;
        return false;
    }
    d->mode = mode;
    // libarchive reads no archive comment and tells nothing of encrypted
    // headers before it meets them (such archives do not open at all).
    if (!d->listed) {
        d->ReadEntryList();
        return d->Reopen();
    }
    return true;
}

void QtRAR::close()
{
    // After a failed open the mode is ModeClosed, so returning here keeps error() readable.
    if (d->mode == ModeClosed)
        return;
    d->FreeHandle();
    d->ResetState();
}

void QtRAR::setArchiveName(const QString &path)
{
    if (isOpen()) {
        qWarning("QtRAR::setArchiveName: Archive is open now! Close it first.");
        return;
    }
    if (path != d->archivePath)
        d->ResetState();
    d->archivePath = path;
}

QString QtRAR::archiveName() const { return d->archivePath; }
QString QtRAR::comment() const { return d->comment; }
QtRAR::OpenMode QtRAR::mode() const { return d->mode; }
bool QtRAR::isOpen() const { return d->mode != ModeClosed; }
int QtRAR::error() const { return d->error; }
bool QtRAR::isHeadersEncrypted() const { return d->headersEncrypted; }
bool QtRAR::isFilesEncrypted() const { return d->filesEncrypted; }
int QtRAR::entriesCount() const { return d->entries.size(); }
const QList<QtRARFileInfo> &QtRAR::fileInfoList() const { return d->entries; }
// The pointer goes stale at close and at setCurrentFile, which frees this reader for a new one;
// the caller must not free it.
void *QtRAR::unrarArcHandle() { return d->handle; }

QStringList QtRAR::fileNameList() const
{
    QStringList names;
    names.reserve(d->entries.size());
    for (const QtRARFileInfo &info : d->entries)
        names.append(info.name);
    return names;
}

bool QtRAR::setCurrentFile(const QString &name, Qt::CaseSensitivity cs)
{
    if (!isOpen())
        return false;
    if (!d->Reopen()) {
        qWarning("QtRAR::setCurrentFile: fail to reopen to reset cursor");
        return false;
    }
    const QHash<QString, int> &index = cs == Qt::CaseSensitive ? d->nameIndex : d->lowerNameIndex;
    const auto found = index.constFind(cs == Qt::CaseSensitive ? name : name.toLower());
    // An unknown name leaves the archive open before its first entry.
    if (found == index.constEnd())
        return false;
    d->currentIndex = found.value();
    archive_entry *entry = nullptr;
    // For index 2 this passes headers 0 and 1, so the next header read is number 2.
    for (int i = 0; i < d->currentIndex; ++i) {
        const int result = archive_read_next_header(d->handle, &entry);
        if (result != ARCHIVE_OK && result != ARCHIVE_WARN) {
            qWarning() << "QtRAR:setCurrentFile: fail to read head at index" << i;
            return false;
        }
        if (archive_read_data_skip(d->handle) != ARCHIVE_OK)
            qWarning() << "QtRAR::setCurrentFile: fail to skip file at index" << i;
    }
    return true;
}

// An empty archive has currentIndex 0 but no entries, so the range check gives false.
bool QtRAR::currentFileInfo(QtRARFileInfo *out) const
{
    if (!isOpen() || d->currentIndex < 0 || d->currentIndex >= d->entries.size())
        return false;
    *out = d->entries.at(d->currentIndex);
    return true;
}

QString QtRAR::currentFileName() const
{
    if (!isOpen() || d->currentIndex < 0 || d->currentIndex >= d->entries.size())
        return QString();
    return d->entries.at(d->currentIndex).name;
}
