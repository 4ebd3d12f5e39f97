// The files the container rebuilds (AVI, FLV, Matroska, MPEG, M2TS) write
// front to back: the repaired video and their work files, in the video's
// work folder. Writes go through a buffer; the first failure is kept and
// every later write is dropped, so a rebuild checks once, at Close.
#pragma once

#include "platform/TargetFiles.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

class ThreadVideoRepair;
class WindowReader;

class RebuildOutput
{
public:
    RebuildOutput() = default;
    explicit RebuildOutput(platform::TargetFile file);
    ~RebuildOutput();
    RebuildOutput(RebuildOutput &&other) noexcept = default;
    RebuildOutput &operator=(RebuildOutput &&other) noexcept;
    RebuildOutput(const RebuildOutput &) = delete;
    RebuildOutput &operator=(const RebuildOutput &) = delete;

    // `name` in the job's work folder, created empty (an earlier file of
    // that name is replaced). Refused, with `why`, when the work folder is
    // not open or the name is the damaged video or the reference itself
    // (a work folder chosen inside the video's own folder).
    static RebuildOutput Create(ThreadVideoRepair &job, const QString &name, QString *why);
    // The repaired video itself (named as the damaged one), listed in
    // RepairedOutputList; when it cannot be made, the reason is the job's
    // report detail.
    static RebuildOutput CreateRepairedVideo(ThreadVideoRepair &job);

    bool IsOpen() const { return m_file.IsOpen(); }
    bool Failed() const { return m_error != 0; }
    // Bytes handed to the output so far.
    quint64 Position() const { return m_position; }

    void Write(const void *data, qint64 bytes);
    void Write(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
    void WriteZeros(qint64 bytes);
    void WriteByte(quint8 value) { Write(&value, 1); }
    void WriteLittleEndian32(quint32 value) { WriteNumber(qToLittleEndian(value)); }
    void WriteBigEndian16(quint16 value) { WriteNumber(qToBigEndian(value)); }
    void WriteBigEndian32(quint32 value) { WriteNumber(qToBigEndian(value)); }
    void WriteBigEndian64(quint64 value) { WriteNumber(qToBigEndian(value)); }
    void WriteLittleEndian64(quint64 value) { WriteNumber(qToLittleEndian(value)); }
    // Overwrites bytes written before (a size or a count known only at the
    // end); a failure is kept like a write's. Bytes not written yet refused.
    void Patch(quint64 offset, const void *data, qint64 bytes);
    void PatchLittleEndian64(quint64 offset, quint64 value)
    {
        const quint64 stored = qToLittleEndian(value);
        Patch(offset, &stored, sizeof stored);
    }

    // Copies `length` bytes of `source` from `start` (zeros for any that
    // lie past its end). Returns false, without copying the rest, when
    // `stop` is raised (checked every MiB).
    bool CopyFrom(WindowReader &source, quint64 start, quint64 length, const std::atomic<bool> *stop = nullptr);

    // Writes out the buffer and closes; false when any write, or the close,
    // failed (the reason in Error()).
    bool Close();
    QString Error() const;
    // Closes and removes a file that Create made: a rebuild that failed
    // leaves no half-written video that could pass for a repaired one.
    void Discard();
    // Closes the repaired video: true when every write and every read of
    // `source` went well; otherwise the reason becomes the job's report
    // detail and the file is removed.
    bool Finish(ThreadVideoRepair &job, const WindowReader &source);

    // Copies, for each chunk record of the job's index file in order, the
    // `span(size)` bytes at its offset in `input` (the chunk as the record
    // counts it, with what belongs to it). False on a stop, or when the
    // copied bytes are not `expected` (the index did not read back whole;
    // the reason goes to the job's report and the file is removed).
    bool CopyIndexedChunks(ThreadVideoRepair &job, WindowReader &input, const std::function<quint64(quint64)> &span,
                           quint64 expected);

private:
    template <typename T>
    void WriteNumber(T stored)
    {
        Write(&stored, sizeof stored);
    }
    void Flush();

    platform::TargetFile m_file;
    QString m_path; // where Create made it
    std::vector<char> m_buffer; // bytes not written yet
    bool m_closed = false;
    quint64 m_position = 0;
    int m_error = 0;
};
