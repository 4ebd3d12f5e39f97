#include "saving/HashLogText.h"

#include "core/HashAlgorithmTable.h"
#include "core/SizeOfDrive.h"
#include "core/TimeConverters.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "model/FoundEntry.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <cstdlib>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("QSavingFilesThread", text);
}

bool IsVolumeDescriptionKind(quint8 kind)
{
    switch (kind) {
    case 1: case 2: case 3: case 13: case 14: case 17: case 18: case 19:
    case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

StampFields FieldsOf(const SystemTime &st)
{
    StampFields f;
    f.year = st.year;
    f.month = st.month;
    f.day = st.day;
    f.hour = st.hour;
    f.minute = st.minute;
    f.second = st.second;
    return f;
}

bool FileTimeFields(quint32 low, quint32 high, SystemTime &st)
{
    return FileTimePartsToSystemTime(st, low, high);
}

} // namespace

QString SourceDescription(const Drive *drive)
{
    if (!drive)
        return QString();
    const quint8 kind = drive->Kind;
    if (kind >= 6 && kind <= 10) {
        const QString shown = drive->GetDisplayName();
        return shown.isEmpty() ? drive->GetImagePath() : shown;
    }
    if (IsVolumeDescriptionKind(kind)) {
        const VolumeRecord *v = drive->Volume();
        if (!v)
            return QString();
        QString where = v->GetShortName();
        where.remove(QLatin1Char('\\'));
        // Unmounted volumes keep their device's name, not a path.
        if (!where.startsWith(QLatin1Char('/'))) {
            const QString node = DriveNodePath(v->DriveNumber);
            if (!node.isEmpty())
                where = node;
        }
        return v->GetLabel() + QStringLiteral(" (") + where + QLatin1Char(')');
    }
    if (kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk) {
        const DiskRecord *disk = drive->Disk();
        const DiskIdentity *id = disk ? disk->Identity : nullptr;
        if (!id)
            return Tr("Untitled Disk");
        const QString model = id->GetModel();
        if (kind == DriveKindRemovableDisk)
            return model.isEmpty() ? Tr("Untitled Disk") : model;
        const QString serial = id->GetSerial();
        return model + (model.isEmpty() ? QStringLiteral("(") : QStringLiteral(" ("))
            + (serial.isEmpty() ? Tr("Untitled Disk") : serial) + QLatin1Char(')');
    }
    return QString();
}

bool EntryStamp(const FoundEntry &e, quint8 fileSysKind, bool creation, StampUse use, StampFields *out)
{
    SystemTime st;
    const quint32 a = creation ? e.createdTimeLow : e.modifiedTimeLow;
    const quint32 b = creation ? e.createdTimeHigh : e.modifiedTimeHigh;
    const quint64 form = e.dataStart;
    bool ok = false;
    // A DOS date whose month or day is out of range is no date: the display
    // converter's lenient month 12 would be a date the volume never held.
    const auto dos = [&](quint32 timeWord, quint32 dateWord) {
        const quint32 month = (dateWord >> 5) & 0x0F;
        if (month < 1 || month > 12 || (dateWord & 0x1F) == 0)
            return false;
        DosDateTimeToFields(st, timeWord, dateWord);
        return true;
    };
    if (e.entryFlags & kEntryRemnantOrSignature) {
        // A find of the signature search keeps one FILETIME, in the creation words.
        if (use == StampUse::Report || !creation || (e.createdTimeLow == 0 && e.createdTimeHigh == 0))
            return false;
        ok = FileTimeFields(e.createdTimeLow, e.createdTimeHigh, st);
    } else {
        switch (fileSysKind) {
        case FileSysFat:
            if (a == 0 && b == 0)
                return false;
            // NTFS records found inside a FAT volume keep FILETIME stamps.
            ok = form == kDataStartFileTime || e.fsKind == FsNtfs ? FileTimeFields(a, b, st) : dos(a, b);
            break;
        case FileSysExFat:
            if (form == kDataStartFileTime) {
                ok = FileTimeFields(a, b, st);
            } else if (form != 0) {
                ok = dos(a, b);
            } else {
                // The reader keeps the packed stamp in one word of the pair.
                const quint32 packed = a ? a : b;
                ok = packed != 0 && DosDateTimeToSystemTime(st, packed);
            }
            break;
        case FileSysNtfs:
            // FAT directory records found inside the volume keep DOS words.
            ok = e.fsKind == FsFat ? dos(a, b) : FileTimeFields(a, b, st);
            break;
        case 5: {
            if (!creation && use == StampUse::Report && (e.detailFlags & 0x0F) != 5)
                return false;
            if ((e.detailFlags & 0x0F) == 5)
                ok = HfsTimeToLocalSystemTime(st, e.modifiedTimeLow);
            else {
                DecimalDateTimeToFields(st, e.modifiedTimeLow, e.modifiedTimeHigh);
                ok = true;
            }
            break;
        }
        case FileSysExt:
            if (form == kDataStartFileTime)
                ok = FileTimeFields(a, b, st);
            else if (form != 0 || e.fsKind == FsFat)
                ok = dos(a, b);
            else if (a != 0)
                ok = ConvertUnixTime(st, qint64(a)); // the reader's own files: seconds since 1970
            else if (b != 0) {
                HfsTimeToSystemTime(st, b);
                ok = true;
            }
            break;
        case FileSysHfsPlus:
        case FileSysHfs:
            if (form == kDataStartFileTime)
                ok = FileTimeFields(a, b, st);
            else if (form != 0)
                ok = dos(a, b);
            else if (a != 0) {
                HfsTimeToSystemTime(st, a);
                ok = true;
            }
            break;
        case FileSysApfs:
        case FileSysBtrfs:
            ok = a != 0 && ConvertUnixTime(st, qint64(a));
            break;
        default:
            // AFF4-L logical images and unknown kinds carry no dates.
            return false;
        }
    }
    if (!ok)
        return false;
    *out = FieldsOf(st);
    return true;
}

QString StampText(const StampFields &f, const QString &format)
{
    // Only a real date with a four-digit year gives a text (the fields
    // printed as "MMddyyyy hhmmss" must read back as a date and time).
    if (f.year < 1000 || f.year > 9999 || !QDate::isValid(f.year, f.month, f.day)
        || !QTime::isValid(f.hour, f.minute, f.second))
        return QString();
    // A save run asks for two dates of every file (log and report), and the
    // files of one folder mostly share them: the texts are kept per thread,
    // as a local date and time costs a look at the time zone. The key holds
    // every field, the format and the TZ variable, so a text never outlives
    // what it was made from.
    struct Memo
    {
        QHash<QPair<quint64, QString>, QString> texts;
        QByteArray zone;
    };
    thread_local Memo memo;
    const char *tz = std::getenv("TZ");
    if (memo.zone != QByteArray(tz ? tz : "\x01")) {
        memo.texts.clear();
        memo.zone = QByteArray(tz ? tz : "\x01");
    }
    const quint64 packed = (quint64(f.year) << 40) | (quint64(f.month) << 32) | (quint64(f.day) << 24)
        | (quint64(f.hour) << 16) | (quint64(f.minute) << 8) | quint64(f.second);
    const QPair<quint64, QString> key(packed, format);
    const auto known = memo.texts.constFind(key);
    if (known != memo.texts.cend())
        return known.value();
    const QDateTime moment(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
    const QString text =
        QLocale::system().toString(moment, format.isEmpty() ? QStringLiteral("MMM dd, yyyy hh:mm AP") : format);
    if (memo.texts.size() >= 4096)
        memo.texts.clear();
    memo.texts.insert(key, text);
    return text;
}

QString EntryStampText(const FoundEntry &entry, quint8 fileSysKind, bool creation, StampUse use,
                       const QString &format)
{
    StampFields f;
    return EntryStamp(entry, fileSysKind, creation, use, &f) ? StampText(f, format) : QString();
}

QString LogMomentText(const QDateTime &moment)
{
    // The text changes once a minute; a save run asks it for every file.
    thread_local qint64 minute = -1;
    thread_local QString text;
    const qint64 now = moment.toMSecsSinceEpoch() / 60000;
    if (now != minute || text.isEmpty()) {
        // The moment may come in UTC (cheap to take for every file): the
        // text is the local time's.
        text = QLocale::system().toString(moment.toLocalTime(), QStringLiteral("MMM dd, yyyy hh:mm AP"));
        minute = now;
    }
    return text;
}

QString HashLogLabel(quint8 code)
{
    return HashDisplayName(code) + QStringLiteral(": ");
}

QString HashLogSourcePath(const QString &description, const QString &folderBelowRoot, const QString &name)
{
    QString path = description;
    if (!folderBelowRoot.isEmpty())
        path += QLatin1Char('/') + folderBelowRoot;
    return path + QLatin1Char('/') + name;
}

QByteArray HashLogBytes(const HashLogInput &in)
{
    QByteArray out;
    const auto line = [&out](const QString &text) { out += text.toUtf8() + '\n'; };
    line(Tr("File Path: ") + in.sourcePath);
    line(Tr("File Name: ") + in.name);
    line(Tr("File Size: ") + SizeOfDrive(in.size));
    if (!in.created.isEmpty())
        line(Tr("File Created On: ") + in.created);
    if (!in.modified.isEmpty())
        line(Tr("File Modified On: ") + in.modified);
    for (const auto &value : in.values)
        out += HashLogLabel(value.first).toUtf8() + value.second + '\n';
    line(Tr("Hash Created and Saved On: ") + LogMomentText(in.writtenAt));
    return out;
}
