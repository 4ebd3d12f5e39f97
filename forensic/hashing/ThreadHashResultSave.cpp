/*
 * Writes one text log beside each file in a hash result list, on a worker thread. StartSaving()
 * hands over the list and the codes; run() resets the results and goes through the records, and
 * WriteOneLog() picks a name, takes its content from LogBytes() and writes it. A failure is noted
 * as a sentence and the next record follows. m_lock is held while the logs are written, so the
 * result getters block until that is done.
 */
#include "forensic/hashing/ThreadHashResultSave.h"

#include "core/GlobalApp.h"
#include "core/HashAlgorithmTable.h"
#include "core/SizeOfDrive.h"
#include "forensic/hashing/HashResultList.h"
#include "platform/TargetFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include <cstring>

namespace {

// The free functions here have no tr() of their own, so they look texts up under the class's
// context.
QString Tr(const char *text)
{
    return QCoreApplication::translate("ThreadHashResultSave", text);
}

QString MomentText(const QDateTime &moment)
{
    // Invalid, for example, when the file system records no birth time; the log line then ends
    // after its label.
    if (!moment.isValid())
        return QString();
    return QLocale::system().toString(moment, QStringLiteral("MMM dd, yyyy hh:mm AP"));
}

QString ErrorText(int error)
{
    // An error of 0 would read as success in a failure message, so it is shown as an I/O error.
    return QString::fromLocal8Bit(std::strerror(error ? error : EIO));
}

// Free names are tried this far before the file is given up.
constexpr int kMaxLogNames = 1000;

} // namespace

ThreadHashResultSave::ThreadHashResultSave(QObject *parent) : QThread(parent) {}

ThreadHashResultSave::~ThreadHashResultSave()
{
    m_wait.wakeOne();
    wait();
}

void ThreadHashResultSave::StartSaving(const HashResultList *list, const QList<quint8> &codes)
{
    QMutexLocker lock(&m_lock);
    m_list = list;
    m_codes = codes;
    if (isRunning())
        m_wait.wakeOne();
    else
        start(QThread::LowPriority);
}

int ThreadHashResultSave::LogsWritten() const
{
    QMutexLocker lock(&m_lock);
    return m_written;
}

QStringList ThreadHashResultSave::Renamed() const
{
    QMutexLocker lock(&m_lock);
    return m_renamed;
}

QStringList ThreadHashResultSave::Failures() const
{
    QMutexLocker lock(&m_lock);
    return m_failures;
}

void ThreadHashResultSave::run()
{
    QMutexLocker lock(&m_lock);
    gApp.WorkerBusy = 1;
    m_written = 0;
    m_renamed.clear();
    m_failures.clear();
    if (!gApp.ScanStopRequested)
        WriteHashLog();
    const bool aborted = gApp.ScanStopRequested != 0;
    gApp.ScanStopRequested = 0;
    gApp.WorkerBusy = 0;
    // Released before the signal: a slot run directly in this thread may call LogsWritten(),
    // Renamed() or Failures(), which lock the same non-recursive mutex.
    lock.unlock();
    emit OnHashSuccessResult(aborted);
}

void ThreadHashResultSave::WriteHashLog()
{
    if (!m_list)
        return;
    // The stop flag is not looked at between records.
    for (int i = 0; i < m_list->Size(); ++i)
        WriteOneLog(m_list->At(i));
}

QByteArray ThreadHashResultSave::LogBytes(const HashResultRecord &record, const QList<quint8> &codes,
                                          const QDateTime &now)
{
    // Size and dates are those at saving time, not at hashing time. For a file deleted since, the
    // size is given as 0 and the dates are left empty.
    const QFileInfo info(record.path);
    const bool exists = info.exists();
    QByteArray out;
    const auto line = [&out](const QString &text) { out += text.toUtf8() + '\n'; };
    line(Tr("File Path: ") + record.path);
    line(Tr("File Name: ") + info.fileName());
    line(Tr("File Size: ") + SizeOfDrive(exists ? info.size() : 0));
    line(Tr("File Created On: ") + (exists ? MomentText(info.birthTime()) : QString()));
    line(Tr("File Modified On: ") + (exists ? MomentText(info.lastModified()) : QString()));
    // Without values the lines come from the chosen codes, so the log still names every algorithm,
    // with "--" in place of a digest.
    if (record.unreadable || record.values.isEmpty()) {
        for (quint8 code : codes)
            out += HashDisplayName(code).toUtf8() + ": --\n";
    } else {
        for (const HashResultValue &value : record.values)
            out += HashDisplayName(value.code).toUtf8() + ": " + value.hex + '\n';
    }
    line(Tr("Hash Created and Saved On: ") + MomentText(now));
    return out;
}

void ThreadHashResultSave::WriteOneLog(const HashResultRecord &record)
{
    const QFileInfo info(record.path);
    // The extension is kept: "a.txt" gives "a.txt.cfg", then "a.txt (1).cfg", so "a.txt" and
    // "a.doc" do not share a log name.
    const QString name = info.fileName() + QStringLiteral(".cfg");
    int error = 0;
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(info.absolutePath(), &error);
    if (!folder.IsOpen()) {
        m_failures << Tr("The hash log of %1 could not be written: its folder cannot be opened (%2).")
                          .arg(record.path, ErrorText(error));
        return;
    }
    // An earlier log of this file is replaced; anything else keeps its name.
    const QByteArray firstLine = (Tr("File Path: ") + record.path).toUtf8() + '\n';
    QString chosen = name;
    platform::TargetFile file;
    for (int n = 0; n <= kMaxLogNames && !file.IsOpen(); ++n) {
        chosen = n == 0 ? name : info.fileName() + QStringLiteral(" (%1).cfg").arg(n);
        if (!folder.Exists(chosen)) {
            file = folder.CreateNew(chosen, &error);
            // EEXIST means the name was taken between the check and the creation, so the next
            // number is tried. Another error, such as a missing write permission, would meet the
            // other names too and ends the search.
            if (!file.IsOpen() && error != EEXIST)
                break;
        } else if (folder.IsRegularFile(chosen) && folder.ReadHead(chosen, firstLine.size()) == firstLine) {
            // Reached for a regular file that begins with this record's path line; a link or a
            // foreign file falls through to the next number.
            file = folder.OpenForOverwrite(chosen, &error);
            if (!file.IsOpen())
                break;
        }
    }
    const QString where = folder.Path() + QLatin1Char('/') + chosen;
    if (!file.IsOpen()) {
        // When every name was taken without a failed call, the error is still 0, and the message
        // says that the file exists.
        m_failures << Tr("The hash log of %1 could not be written: %2 (%3).")
                          .arg(record.path, where, ErrorText(error ? error : EEXIST));
        return;
    }
    const QByteArray bytes = LogBytes(record, m_codes, QDateTime::currentDateTime());
    const bool written = file.WriteAll(bytes.constData(), bytes.size(), &error);
    int closeError = 0;
    // Closed and checked before success is counted, because a file system may report a failed
    // write only at close.
    const bool closed = file.Close(&closeError);
    if (!written || !closed) {
        // A log cut short is no log.
        folder.RemoveFile(chosen);
        // The write error comes first; the close error is used when the write itself succeeded.
        m_failures << Tr("The hash log of %1 could not be written: %2 (%3).")
                          .arg(record.path, where, ErrorText(written ? closeError : error));
        return;
    }
    ++m_written;
    if (chosen != name)
        m_renamed << Tr("The hash log of %1 was saved as %2: a file named %3 that is no log of it is already there.")
                         .arg(record.path, where, name);
}
