// The texts a save run writes beside each saved file (its hash log, a
// "<saved name>.cfg" text file) and that the forensic case report shares
// with it: the description of the evidence source and the dates of a found
// entry as the source's file system stores them.
//
// A hash log is UTF-8 without a byte-order mark, one LF after every line:
//   File Path: <source description>/<folders below "#Root">/<found name>
//   File Name: <found name>
//   File Size: <SizeOfDrive text>
//   File Created On: <date>        (only when the entry has one)
//   File Modified On: <date>       (only when the entry has one)
//   <algorithm>: <hexadecimal value>  (one line per stored value, in order)
//   Hash Created and Saved On: <now>
// Dates are written "MMM dd, yyyy hh:mm AP" in the system locale.
// Everything here is stateless and may run in any thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

struct Drive;
struct FoundEntry;

// What the evidence source is called in logs and reports: an image's display
// name (its path when it has none), a volume's label and " (" its mount point
// or device node ")", a fixed disk's model and " (" serial ")", a removable
// disk's model; "Untitled Disk" for a disk without identity; empty for other
// kinds and without a drive.
QString SourceDescription(const Drive *drive);

// Which text an entry's date goes into; the two differ only in the rare
// forms (a find of the signature search, an optical disc's second date).
enum class StampUse : quint8 { HashLog, Report };

// The entry's creation (`creation` true) or modification date as calendar
// fields, read by the rules of the run's file-system kind (`fileSysKind`,
// 5 an optical disc); false when the entry has none or it is no real date.
struct StampFields
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
bool EntryStamp(const FoundEntry &entry, quint8 fileSysKind, bool creation, StampUse use, StampFields *out);

// `fields` as "MMM dd, yyyy hh:mm AP" (or `format`) in the system locale;
// empty when they make no valid date and time with a four-digit year.
QString StampText(const StampFields &fields, const QString &format = QString());
// EntryStamp followed by StampText; empty when there is no date.
QString EntryStampText(const FoundEntry &entry, quint8 fileSysKind, bool creation, StampUse use,
                       const QString &format = QString());

// The "MMM dd, yyyy hh:mm AP" text of a moment in the system locale, in
// local time (a UTC moment is shown as the local time it is).
QString LogMomentText(const QDateTime &moment);

// The label of a value line in a hash log: "MD5: ", "SHA3_224: " ...
QString HashLogLabel(quint8 code);

// The log of one saved file: `sourcePath` is line 1's text after its label,
// `values` the stored (code, hexadecimal text) pairs in their order.
struct HashLogInput
{
    QString sourcePath;
    QString name;
    qint64 size = 0;
    QString created;
    QString modified;
    QList<QPair<quint8, QByteArray>> values;
    QDateTime writtenAt;
};
QByteArray HashLogBytes(const HashLogInput &input);

// Line 1's path: the source description, the folders of `folderBelowRoot`
// ("" for the top folder, else "a/b" with "/" separators) and the name.
QString HashLogSourcePath(const QString &description, const QString &folderBelowRoot, const QString &name);
