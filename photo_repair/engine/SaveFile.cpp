/*
 * Registers produced files in the lists of RepairState and supplies the file reads, copies and
 * path rules used around them. RecordOutput advances the counters and passes them to
 * AppendOutputRecord, which adds the name, the record and any decoder check. CopyWorkFile takes
 * its source and length from RepairState, so both must be set before the call. The path functions
 * build on the private temporary folder or on RepairState::WorkFolder, which must be set before
 * ResultFilePath is used.
 */
#include "photo_repair/engine/SaveFile.h"

#include "photo_repair/engine/RepairState.h"

#include "platform/PrivateTempFolder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

SaveFile::SaveFile() = default;

void SaveFile::AppendOutputRecord(const QString &path, const QString &text, qint32 recordNumber,
                                  qint32 outputCount, qint32 slotCount, qint32 resultCode, qint32 writerFlag,
                                  const PhotoCheck *check)
{
    // A tail with a successor is not the end of the list; linking there could cut off the records
    // behind it.
    if (RepairState::OutputRecordsTail && RepairState::OutputRecordsTail->next)
        return;
    if (!QFileInfo::exists(path))
        return;
    RepairState::OutputNames.append(text);
    auto *record = new OutputRecord;
    record->path = path;
    record->text = text;
    record->recordNumber = recordNumber;
    record->outputCount = qint16(outputCount);
    record->slotCount = qint16(slotCount);
    record->resultCode = qint16(resultCode);
    record->writerFlag = qint16(writerFlag);
    if (check) {
        record->verdict = check->verdict;
        RepairState::OutputChecks.insert(text, *check);
    }
    LinkAtTail(RepairState::OutputRecords, RepairState::OutputRecordsTail, record);
}

void SaveFile::RecordOutput(const QString &path, const QString &text, const PhotoCheck *check)
{
    // Both counters advance even when no file exists at path and nothing gets listed, so record
    // numbers can have gaps.
    ++RepairState::OutputRecordCount;
    ++OutputCount;
    const bool damaged = check && check->verdict == PhotoVerdict::RepairedWithDamage;
    AppendOutputRecord(path, text, RepairState::OutputRecordCount, OutputCount, ThumbnailSlots,
                       damaged ? kResultNotLoaded : ResultCode, WriterFlag, check);
}

void SaveFile::CopyWorkFile(QIODevice &out)
{
    const qint64 length = RepairState::CopyLength;
    if (length <= 0)
        return;
    QFile source(RepairState::OutputPath);
    if (!source.open(QIODevice::ReadOnly))
        return;
    char piece[1024];
    qint64 copied = 0;
    // The odd-sized piece goes first: 2500 bytes are copied as 452, 1024 and 1024. An exact
    // multiple such as 2048 starts with a full 1024.
    qint64 size = length % 1024 ? length % 1024 : 1024;
    while (copied < length) {
        const qint64 got = source.read(piece, size);
        if (got <= 0 || !out.seek(copied))
            break; // the work file is shorter than said: nothing is invented
        if (out.write(piece, got) != got)
            break;
        copied += got;
        if (got < size)
            break;
        size = 1024;
    }
}

int ReadAt(QIODevice &file, qint64 offset, void *buffer, quint32 length)
{
    // Cleared before the offset is checked, so a refused position also leaves zeros rather than
    // old bytes.
    std::memset(buffer, 0, length);
    // A device that cannot be positioned there reads nothing. A buffer is
    // never asked to go past its end: it refuses with a warning.
    if (offset < 0 || (offset > file.size() && qobject_cast<QBuffer *>(&file)) || !file.seek(offset))
        return 1;
    auto *out = static_cast<char *>(buffer);
    qint64 filled = 0;
    // One read may deliver less than asked, so reading goes on until the buffer is full or the
    // device gives nothing more.
    while (filled < qint64(length)) {
        const qint64 got = file.read(out + filled, qint64(length) - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    return 1;
}

void RemoveTempSubfolder(const QString &name)
{
    // "." would name the private folder itself and empty all of it.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1String("..")))
        return;
    const QString base = platform::PrivateTempFolder();
    if (base.isEmpty())
        return;
    const QString folder = base + QLatin1Char('/') + name;
    const QFileInfo info(folder);
    // The link test comes first because exists() and isDir() follow links: a link to a folder
    // would pass as a folder, and a dangling one as missing.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        QFile::remove(folder); // not a folder: the entry itself goes
        return;
    }
    platform::EmptyFolderTree(folder);
}

QString DefaultWorkFolder()
{
    const QString base = platform::PrivateTempFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/RepairedFiles");
}

QString BrandTempFolder()
{
    const QString base = platform::PrivateTempFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Vorlith");
}

QString ResultSubfolder(const QString &name, const QString &suffix)
{
    static const QRegularExpression kThumbnail(QStringLiteral("_\\[T\\d+\\]"));
    // Tested before the suffix, so "IMG_[T1].jpg" from a HEIC input still goes to the thumbnail
    // folder.
    if (kThumbnail.match(name).hasMatch())
        return QStringLiteral("Thumbnail Repaired/");
    const QString upper = suffix.toUpper();
    if (upper == QLatin1String("HEIC") || upper == QLatin1String("HEIF"))
        return QStringLiteral("HEIC_Repaired/");
    return QString();
}

QString ResultFilePath(const QString &name, const QString &suffix)
{
    QString bare = name;
    while (bare.startsWith(QLatin1Char('/')))
        bare.remove(0, 1);
    return RepairState::WorkFolder + QLatin1Char('/') + ResultSubfolder(name, suffix) + bare;
}
