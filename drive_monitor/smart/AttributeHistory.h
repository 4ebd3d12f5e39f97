// The per-disk history of SMART attribute values: a date list with one
// "dd-MM-yyyy" line per day on which the disk's attribute table was filled,
// and an INI file with one section per such day holding "CompleteDate" and
// one key per attribute. Both are named after the disk's serial number and
// kept in the user's application data folder, at most ten days. The files
// are read back as outside input: a file too large or damaged reads as no
// days or as values 0, never as a crash. QtCore only.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace monitor {

// Days the history keeps.
constexpr int kHistoryDays = 10;

// The folder of the history files: the application data folder plus
// "/smart-history/".
QString SmartHistoryFolder();

// The file-name stem of a disk: the serial with every character outside
// [A-Za-z0-9._-] made "_", never "." or ".."; an empty serial gives
// "unknown-" and the model cleaned the same way.
QString HistoryFileStem(const QString &serial, const QString &model);

struct AttributeHistoryPaths
{
    QString dates;    // <folder><stem>Date.txt
    QString sections; // <folder><stem>
};
AttributeHistoryPaths HistoryPathsOf(const QString &folder, const QString &serial, const QString &model);

// "dd-MM-yyyy".
QString HistoryDayName(const QDate &day);

// The date list's lines in file order; `opened` false when the file could
// not be opened or created. A file past the size bound reads as no lines.
QStringList ReadHistoryDates(const QString &datesPath, bool *opened = nullptr);

// Appends `line` unless the list's last line already is `line`; creates the
// list when missing, and starts a list past the size bound afresh with
// `line`. Failures are silent.
void AppendHistoryDate(const QString &datesPath, const QString &line);

// Drops the oldest days while the list holds more than ten, each with its
// section of the history file. The list is replaced in one step.
void TrimAttributeHistory(const QString &datesPath, const QString &historyPath);

// Removes the section of `day` from the history file.
void RemoveHistoryDay(const QString &day, const QString &historyPath);

// A key's value in a day's section as a signed 64-bit number; 0 when the
// file, section or key is missing, or the text is no whole number.
qint64 ReadHistoryValue(const QString &historyPath, const QString &day, const QString &key);

// Writes one day's section: "CompleteDate" at once, then one key per
// attribute; the file is written when the writer ends. A history file past
// the size bound is left alone and nothing is written.
class HistoryDayWriter
{
public:
    HistoryDayWriter(const QString &historyPath, const QDateTime &now);
    ~HistoryDayWriter();
    HistoryDayWriter(const HistoryDayWriter &) = delete;
    HistoryDayWriter &operator=(const HistoryDayWriter &) = delete;

    void SetValue(const QString &key, const QString &value);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace monitor
