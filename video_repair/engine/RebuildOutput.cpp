/*
 * Collects output bytes in memory and hands them to the file about a MiB at a time, while
 * m_position counts what callers have passed in, ahead of what the file holds. Create opens a file
 * and remembers its path; writes, copies and patches then share the buffer and the first error.
 * Close flushes and settles the result, and Finish builds on it to keep the file or remove it
 * through Discard.
 */
#include "video_repair/engine/RebuildOutput.h"

#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr qint64 kBufferBytes = qint64(1) << 20;

} // namespace

RebuildOutput::RebuildOutput(platform::TargetFile file) : m_file(std::move(file)) {}

RebuildOutput::~RebuildOutput()
{
    Close();
}

RebuildOutput &RebuildOutput::operator=(RebuildOutput &&other) noexcept
{
    if (this != &other) {
        // The file held so far is flushed and closed first; otherwise its buffered bytes would be
        // lost when the members are replaced.
        Close();
        m_file = std::move(other.m_file);
        m_path = std::move(other.m_path);
        m_buffer = std::move(other.m_buffer);
        m_position = other.m_position;
        m_error = other.m_error;
        m_closed = other.m_closed;
    }
    return *this;
}

RebuildOutput RebuildOutput::Create(ThreadVideoRepair &job, const QString &name, QString *why)
{
    if (!job.m_RepairedDir.IsOpen()) {
        *why = QStringLiteral("the work folder is not open");
        return {};
    }
    // A work folder inside the video's own folder can hold the video itself
    // under this name: never cut a source.
    const platform::StorageIdentity existing = job.m_RepairedDir.Identity(name);
    // This has to come before OpenForOverwrite, which empties an existing file. Identities are
    // compared, not paths, so another path to the same file is caught as well.
    if (existing.valid
        && ((job.m_InputFile.IsOpen() && existing.Overlaps(job.m_InputFile.Identity()))
            || (job.m_ReferenceFile.IsOpen() && existing.Overlaps(job.m_ReferenceFile.Identity())))) {
        *why = QStringLiteral("the repaired file would replace the video itself");
        return {};
    }
    int error = 0;
    platform::TargetFile file = job.m_RepairedDir.OpenForOverwrite(name, &error);
    if (!file.IsOpen()) {
        *why = QStringLiteral("%1 cannot be created: %2").arg(name, QString::fromLocal8Bit(std::strerror(error)));
        return {};
    }
    RebuildOutput out(std::move(file));
    // Only a file made here gets a path, and Discard removes nothing without one.
    out.m_path = job.m_RepairedFolder + QLatin1Char('/') + name;
    return out;
}

RebuildOutput RebuildOutput::CreateRepairedVideo(ThreadVideoRepair &job)
{
    QString why;
    RebuildOutput out = Create(job, job.m_InputFileName, &why);
    if (out.IsOpen())
        gVideoRepair.RepairedOutputList.Append(out.m_path);
    else
        job.m_RouteDetail = why;
    return out;
}

void RebuildOutput::Flush()
{
    // A write that fails without giving a code is kept as EIO, so that m_error cannot stay 0 after
    // a failure. After an earlier error the buffered bytes are dropped unwritten.
    if (!m_buffer.empty() && m_error == 0 && !m_file.WriteAll(m_buffer.data(), qint64(m_buffer.size()), &m_error)
        && m_error == 0)
        m_error = EIO;
    m_buffer.clear(); // the capacity stays for the next bytes
}

void RebuildOutput::Write(const void *data, qint64 bytes)
{
    if (bytes <= 0)
        return;
    // The position moves on even when the bytes are dropped, so offsets a caller takes from
    // Position() stay consistent after a failure.
    m_position += quint64(bytes);
    if (m_error != 0 || !m_file.IsOpen()) {
        if (m_error == 0)
            m_error = EBADF;
        return;
    }
    const char *p = static_cast<const char *>(data);
    m_buffer.insert(m_buffer.end(), p, p + bytes);
    if (qint64(m_buffer.size()) >= kBufferBytes)
        Flush();
}

void RebuildOutput::Patch(quint64 offset, const void *data, qint64 bytes)
{
    if (bytes <= 0 || m_error != 0)
        return;
    // Testing offset first keeps the subtraction from wrapping. At position 100, 4 bytes at 96
    // pass and 8 bytes at 96 give EINVAL.
    if (!m_file.IsOpen() || offset > m_position || quint64(bytes) > m_position - offset) {
        m_error = EINVAL;
        return;
    }
    // The bytes to overwrite may still be in the buffer; flushed later, they would undo the patch.
    Flush();
    if (m_error == 0 && !m_file.WriteAllAt(qint64(offset), data, bytes, &m_error) && m_error == 0)
        m_error = EIO;
}

void RebuildOutput::WriteZeros(qint64 bytes)
{
    static const char zeros[4096] = {};
    while (bytes > 0) {
        // 10000 zeros go out as 4096, 4096 and 1808.
        const qint64 n = std::min<qint64>(bytes, sizeof zeros);
        Write(zeros, n);
        bytes -= n;
    }
}

bool RebuildOutput::CopyFrom(WindowReader &source, quint64 start, quint64 length, const std::atomic<bool> *stop)
{
    while (length > 0) {
        if (stop && *stop)
            return false;
        if (m_error != 0 || !m_file.IsOpen()) {
            if (m_error == 0)
                m_error = EBADF;
            // The whole remainder is counted as handed over, as Write does for dropped bytes.
            m_position += length;
            return false;
        }
        const size_t used = m_buffer.size();
        const qint64 n = qint64(std::min<quint64>(length, quint64(kBufferBytes)));
        // The source is read straight into the buffer's tail, behind bytes already waiting, which
        // keeps the order. The buffer can grow to just under 2 MiB before it is flushed.
        m_buffer.resize(used + size_t(n));
        source.Read(start, m_buffer.data() + used, n);
        if (qint64(m_buffer.size()) >= kBufferBytes)
            Flush();
        m_position += quint64(n);
        start += quint64(n);
        length -= quint64(n);
    }
    return true;
}

bool RebuildOutput::Close()
{
    // Without an open file this repeats the result of an earlier Close; an output that was never
    // opened gives false.
    if (!m_file.IsOpen())
        return m_error == 0 && m_closed;
    Flush();
    int error = 0;
    // The file is closed even when the flush failed, and an error from the flush wins over one
    // from the close.
    if (!m_file.Close(&error) && m_error == 0)
        m_error = error != 0 ? error : EIO;
    m_closed = true;
    return m_error == 0;
}

void RebuildOutput::Discard()
{
    // Closing comes before the removal by path; clearing the path makes a second Discard harmless
    // to a later file of that name.
    Close();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

bool RebuildOutput::Finish(ThreadVideoRepair &job, const WindowReader &source)
{
    // The write error is asked for first, so it is the one reported when a read of the source
    // failed too.
    if (!Close())
        job.m_RouteDetail = QStringLiteral("the repaired file cannot be written: ") + Error();
    else if (source.Failed())
        job.m_RouteDetail = QStringLiteral("a read of the video failed");
    else
        return true;
    Discard();
    return false;
}

bool RebuildOutput::CopyIndexedChunks(ThreadVideoRepair &job, WindowReader &input,
                                      const std::function<quint64(quint64)> &span, quint64 expected)
{
    IndexLogReader records(job.m_LogFile, job.m_LogFilePath, job.m_IndexKey);
    quint64 offset = 0;
    quint64 size = 0;
    quint64 copied = 0;
    while (records.NextChunk(&offset, &size)) {
        if (gVideoRepair.RepairStopRequested)
            return false; // a stopped rebuild stays as far as it got
        // The count takes the bytes asked for, not those written, so it checks the index alone;
        // write errors surface at Close. If span adds 8 to each size, records of 100 and 50 must
        // meet an expected 166.
        const quint64 bytes = span(size);
        CopyFrom(input, offset, bytes);
        copied += bytes;
    }
    if (copied != expected) {
        job.m_RouteDetail = QStringLiteral("the index file does not read back");
        Discard();
        return false;
    }
    return true;
}

QString RebuildOutput::Error() const
{
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}
