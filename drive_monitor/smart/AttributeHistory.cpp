/*
 * Keeps a short history of attribute values per disk in two files that have to agree: a plain list
 * of days and an INI file with one section per day. HistoryPathsOf names both files,
 * AppendHistoryDate adds a day to the list, HistoryDayWriter fills that day's section, and
 * TrimAttributeHistory cuts both. The day's text is the only link between them, so a list line
 * must be spelled exactly like its section. Apart from a live writer nothing is kept between
 * calls; files are opened anew and their size is checked before they are parsed.
 */
#include "drive_monitor/smart/AttributeHistory.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace monitor {

namespace {

// Ten days of a few dozen attributes take a few kilobytes; anything far
// larger was not written by us and is not parsed.
constexpr qint64 kMaxDatesBytes = 64 * 1024;
constexpr qint64 kMaxHistoryBytes = 1024 * 1024;

// Each UTF-16 unit outside the kept set becomes one "_", so "AB 1/2" turns into "AB_1_2". No path
// separator survives, and the cut at 120 leaves room for the "Date.txt" ending.
QString CleanedName(const QString &text)
{
    QString name;
    for (const QChar c : text) {
        const bool keep = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                          || c == QLatin1Char('_') || c == QLatin1Char('-');
        name += keep ? c : QLatin1Char('_');
    }
    return name.left(120);
}

// A missing file counts as usable so that HistoryDayWriter can create it; a folder of that name
// does not. Ask this before constructing QSettings, which parses the whole file.
bool HistoryFileUsable(const QString &historyPath)
{
    const QFileInfo info(historyPath);
    return !info.exists() || (info.isFile() && info.size() <= kMaxHistoryBytes);
}

} // namespace

QString SmartHistoryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/smart-history/");
}

QString HistoryFileStem(const QString &serial, const QString &model)
{
    QString stem = serial.isEmpty() ? QStringLiteral("unknown-") + CleanedName(model) : CleanedName(serial);
    // "." and ".." would name the folder or its parent.
    if (stem.count(QLatin1Char('.')) == stem.size())
        stem.fill(QLatin1Char('_'));
    return stem;
}

AttributeHistoryPaths HistoryPathsOf(const QString &folder, const QString &serial, const QString &model)
{
    QString base = folder;
    // An empty folder stays empty, because a slash added to it would turn relative paths into
    // paths at the root. Folder "/h" and stem "S1" give "/h/S1Date.txt" and "/h/S1".
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString stem = HistoryFileStem(serial, model);
    return {base + stem + QStringLiteral("Date.txt"), base + stem};
}

QString HistoryDayName(const QDate &day)
{
    return day.toString(QStringLiteral("dd-MM-yyyy"));
}

QStringList ReadHistoryDates(const QString &datesPath, bool *opened)
{
    // Opening a file can create the file but not its folder.
    QDir().mkpath(QFileInfo(datesPath).path());
    // A list that exists is only read (it may be read-only); a missing one
    // is created empty.
    QFile file(datesPath);
    const bool open = file.open(file.exists() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    if (opened)
        *opened = open;
    // An oversized list returns no lines but leaves `opened` true, which lets AppendHistoryDate
    // tell it from a list that could not be opened.
    if (!open || file.size() > kMaxDatesBytes)
        return {};
    QStringList lines;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

void AppendHistoryDate(const QString &datesPath, const QString &line)
{
    bool opened = false;
    const QStringList lines = ReadHistoryDates(datesPath, &opened);
    qDebug().noquote() << "history date list" << datesPath << lines << "today" << line;
    // Only the last line is compared, so a day standing further up can be listed twice;
    // TrimAttributeHistory allows for that.
    if (!opened || (!lines.isEmpty() && lines.last() == line))
        return;
    if (QFileInfo(datesPath).size() > kMaxDatesBytes) {
        // Not a list we wrote: it starts again with today.
        QSaveFile fresh(datesPath);
        if (fresh.open(QIODevice::WriteOnly)) {
            fresh.write(line.toUtf8() + '\n');
            fresh.commit();
        }
        return;
    }
    QFile file(datesPath);
    if (!file.open(QIODevice::ReadWrite))
        return;
    // If the last line lacks its newline, one is added first; otherwise the old and the new day
    // would run together into one line.
    QByteArray text;
    if (file.size() > 0) {
        file.seek(file.size() - 1);
        if (file.read(1) != "\n")
            text += '\n';
    }
    text += line.toUtf8() + '\n';
    file.seek(file.size());
    file.write(text);
}

void TrimAttributeHistory(const QString &datesPath, const QString &historyPath)
{
    bool opened = false;
    QStringList lines = ReadHistoryDates(datesPath, &opened);
    if (!opened || lines.size() <= kHistoryDays)
        return;
    QStringList dropped;
    // removeAll takes repeats of the oldest day too, since its section is about to go and no
    // remaining line may name it. Eleven lines whose first day occurs twice shrink to nine.
    while (lines.size() > kHistoryDays) {
        const QString day = lines.first();
        dropped << day;
        lines.removeAll(day);
    }
    QSaveFile file(datesPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &line : lines)
        file.write(line.toUtf8() + '\n');
    // Sections go only once the shorter list is on disk; if the commit fails, the old list still
    // matches its sections.
    if (!file.commit())
        return;
    for (const QString &day : dropped)
        RemoveHistoryDay(day, historyPath);
}

void RemoveHistoryDay(const QString &day, const QString &historyPath)
{
    // QSettings::remove with an empty key would clear every day in the file.
    if (day.isEmpty() || !QFileInfo(historyPath).isFile() || !HistoryFileUsable(historyPath))
        return;
    QSettings settings(historyPath, QSettings::IniFormat);
    settings.remove(day);
    settings.sync();
}

qint64 ReadHistoryValue(const QString &historyPath, const QString &day, const QString &key)
{
    if (!QFileInfo(historyPath).isFile() || !HistoryFileUsable(historyPath))
        return 0;
    const QSettings settings(historyPath, QSettings::IniFormat);
    bool ok = false;
    const qint64 value = settings.value(day + QLatin1Char('/') + key).toString().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

HistoryDayWriter::HistoryDayWriter(const QString &historyPath, const QDateTime &now)
{
    // For an unusable file m_settings stays null, and SetValue and the destructor do nothing.
    // Otherwise the group opened below stays open until the destructor, so plain keys land in this
    // day's section.
    if (!HistoryFileUsable(historyPath))
        return;
    QDir().mkpath(QFileInfo(historyPath).path());
    m_settings = std::make_unique<QSettings>(historyPath, QSettings::IniFormat);
    m_settings->beginGroup(HistoryDayName(now.date()));
    m_settings->setValue(QStringLiteral("CompleteDate"), now.toString(Qt::TextDate));
}

HistoryDayWriter::~HistoryDayWriter()
{
    if (!m_settings)
        return;
    m_settings->endGroup();
    m_settings->sync();
}

void HistoryDayWriter::SetValue(const QString &key, const QString &value)
{
    if (m_settings && !key.isEmpty())
        m_settings->setValue(key, value);
}

} // namespace monitor
