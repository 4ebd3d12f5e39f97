#include "saving/FoundByContentCheck.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <QCoreApplication>
#include <QSet>

#include <cstring>
#include <vector>

namespace {

QString CheckText(const char *text)
{
    return QCoreApplication::translate("FoundByContentCheck", text);
}

// The upper-case extension of the entry's name; empty without one.
QString NameExtension(const FoundEntry &e)
{
    if (!e.name)
        return QString();
    const QString name = QString::fromUtf16(e.name);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).trimmed().toUpper();
}

// The extensions a record of the list names ("JPEG, JPG").
QSet<QString> RecordExtensions(const FileHeaderRecord &record)
{
    QSet<QString> out;
    for (const QByteArray &part : record.extension.split(',')) {
        const QString text = QString::fromLatin1(part.trimmed()).toUpper();
        if (!text.isEmpty())
            out.insert(text);
    }
    return out;
}

} // namespace

bool IsFoundByContent(const FoundEntry &e)
{
    // Records of other file systems found inside a volume carry the same
    // mark, with their own volume's geometry (FAT) or the FILETIME mark
    // (NTFS) in these fields.
    return (e.entryFlags & kEntryRemnantOrSignature) && !IsFolderEntry(e) && e.dataStart == 0
           && e.sectorsPerCluster == 0;
}

QString FoundByContentMismatch(const FoundEntry &e, const QByteArray &head, quint64 savedBytes, bool sizeIsEstimate)
{
    if (e.size == 0)
        return QString();
    // A movie joined from the parts its record names ends with them.
    const bool joined = e.rawKey && gApp.FoundVideoIndex.value(quint32(e.rawKey), nullptr);
    if (!sizeIsEstimate && !joined && savedBytes != e.size)
        return CheckText("saved with %1 of the %2 bytes it was found with").arg(savedBytes).arg(e.size);
    // Every record the list holds, ticked or not: the scan may have been
    // made with other types chosen. Without a list there is nothing the
    // file can have been found by in this run, nor checked against.
    const std::vector<FileHeaderRecord> &records = gApp.AllHeaderList;
    if (records.empty())
        return QString();
    const QString wanted = NameExtension(e);
    bool known = false;   // the list has a type of the name's extension
    bool any = false;     // the saved data begins with some type's signature
    bool matches = false; // ... with one of the name's extension
    for (const FileHeaderRecord &record : records) {
        const bool named = !wanted.isEmpty() && RecordExtensions(record).contains(wanted);
        known = known || named;
        const qint64 at = qint64(record.signatureOffset);
        const qint64 length = record.signatureLength;
        if (length == 0 || length > qint64(record.signature.size()) || at + length > head.size()
            || std::memcmp(head.constData() + at, record.signature.data(), size_t(length)) != 0)
            continue;
        any = true;
        matches = matches || named;
    }
    if (matches || (any && !known))
        return QString();
    if (!any)
        return CheckText("the saved data does not begin with the signature it was found by: it was not read from where "
                         "the file was found");
    return CheckText("the saved data begins with the signature of another type than %1: it was not read from where "
                     "the file was found")
        .arg(wanted);
}
