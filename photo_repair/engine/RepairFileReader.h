// Buffered reads of the file being repaired. The repair walks look at every
// position of a file, one or two bytes at a time, and now and then read a
// segment head or jump back to just behind a marker; a large window of the
// file keeps that to one device read per window. Bytes before position 0 or
// past the end of the file read as 0, never as an error.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QtGlobal>

class RepairFileReader
{
public:
    static constexpr qint64 kDefaultWindow = 4 << 20;

    explicit RepairFileReader(QIODevice *device = nullptr, qint64 windowBytes = kDefaultWindow);

    // Reads `device` from now on (nullptr: nothing, every byte 0).
    void Attach(QIODevice *device);
    QIODevice *Device() const { return m_device; }
    // The device's size when it was attached.
    qint64 Size() const { return m_size; }

    quint8 Byte(qint64 pos)
    {
        const quint64 at = quint64(pos - m_start);
        if (at < quint64(m_filled))
            return quint8(m_data[at]);
        return SlowByte(pos);
    }
    // The two bytes at pos as a big-endian number (a marker: 0xFFD8).
    quint16 Pair(qint64 pos)
    {
        const quint64 at = quint64(pos - m_start);
        if (at + 1 < quint64(m_filled))
            return quint16(quint8(m_data[at]) << 8 | quint8(m_data[at + 1]));
        return quint16(SlowByte(pos) << 8 | SlowByte(pos + 1));
    }
    quint32 BigEndian32(qint64 pos) { return quint32(Pair(pos)) << 16 | Pair(pos + 2); }
    // `length` bytes from pos into buffer; what lies outside the file is 0.
    void Read(qint64 pos, void *buffer, qint64 length);
    // The first position in [from, to) holding `value`; `to` when none does.
    // Positions past the end of the file hold 0.
    qint64 Find(qint64 from, qint64 to, quint8 value);

private:
    quint8 SlowByte(qint64 pos);
    // Fills the window so that it holds pos; false when pos is outside the file.
    bool Load(qint64 pos);

    QIODevice *m_device = nullptr;
    qint64 m_size = 0;
    qint64 m_window;
    QByteArray m_buffer;
    const char *m_data = nullptr;
    qint64 m_start = 0;
    qint64 m_filled = 0;
};

// The reader over RepairState::CurrentFile: the one through which the
// segment-list builder and the marker scans read. It starts anew whenever
// CurrentFile has been replaced or closed.
RepairFileReader &CurrentFileReader();
