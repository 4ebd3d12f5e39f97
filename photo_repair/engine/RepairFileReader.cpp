/*
 * Gives random access to a device's bytes through one buffered window, which Load moves whenever a
 * wanted position lies outside it. Bytes that cannot be read count as 0 instead of raising an
 * error, and Find keeps to the same rule. CurrentFileReader hands out one shared reader and
 * attaches it anew when the current file changes.
 */
#include "photo_repair/engine/RepairFileReader.h"

#include "photo_repair/engine/RepairState.h"

#include <cstring>

RepairFileReader::RepairFileReader(QIODevice *device, qint64 windowBytes)
    : m_window(qMax<qint64>(windowBytes, 4096))
{
    Attach(device);
}

void RepairFileReader::Attach(QIODevice *device)
{
    m_device = device;
    // A null, closed or sequential device gets size 0, so every Load fails. The size is taken only
    // here: later growth needs a new Attach.
    m_size = device && device->isOpen() && !device->isSequential() ? qMax<qint64>(device->size(), 0) : 0;
    m_start = 0;
    m_filled = 0;
    m_data = nullptr;
}

bool RepairFileReader::Load(qint64 pos)
{
    if (pos < 0 || pos >= m_size)
        return false;
    // The walks step back a little now and then (behind a marker, to a
    // segment start), so the window begins somewhat before the asked byte.
    const qint64 start = qMax<qint64>(0, pos - m_window / 16);
    // With a 4096-byte window, pos 10000 in a 20000-byte file gives start 9744 and loads bytes
    // 9744 to 13839.
    const qint64 want = qMin(m_window, m_size - start);
    if (m_buffer.size() < want)
        m_buffer.resize(int(qMin<qint64>(m_window, m_size)));
    // Emptied before the seek, so a failure cannot leave old bytes standing under the new start.
    m_filled = 0;
    m_data = m_buffer.constData();
    m_start = start;
    if (!m_device->seek(start))
        return false;
    char *out = m_buffer.data();
    m_data = out;
    while (m_filled < want) {
        const qint64 got = m_device->read(out + m_filled, want - m_filled);
        if (got <= 0)
            break;
        m_filled += got;
    }
    return pos - m_start < m_filled;
}

quint8 RepairFileReader::SlowByte(qint64 pos)
{
    if (!Load(pos))
        return 0;
    return quint8(m_data[pos - m_start]);
}

void RepairFileReader::Read(qint64 pos, void *buffer, qint64 length)
{
    if (length <= 0)
        return;
    auto *out = static_cast<char *>(buffer);
    std::memset(out, 0, size_t(length));
    qint64 p = qMax<qint64>(pos, 0);
    const qint64 end = qMin(pos + length, m_size);
    while (p < end) {
        // The unsigned cast catches both sides in one test: a p before m_start wraps to a huge
        // value.
        if (quint64(p - m_start) >= quint64(m_filled) && !Load(p))
            return; // the device gave less than its size: the rest stays 0
        const qint64 n = qMin(end, m_start + m_filled) - p;
        std::memcpy(out + (p - pos), m_data + (p - m_start), size_t(n));
        p += n;
    }
}

qint64 RepairFileReader::Find(qint64 from, qint64 to, quint8 value)
{
    if (from >= to)
        return to;
    if (value == 0 && from < 0)
        return from;
    qint64 p = qMax<qint64>(from, 0);
    const qint64 end = qMin(to, m_size);
    while (p < end) {
        if (quint64(p - m_start) >= quint64(m_filled) && !Load(p))
            break; // unreadable tail: it reads as 0
        const qint64 n = qMin(end, m_start + m_filled) - p;
        const void *hit = std::memchr(m_data + (p - m_start), value, size_t(n));
        if (hit)
            return m_start + (static_cast<const char *>(hit) - m_data);
        p += n;
    }
    // The first position that cannot be read is itself a match for 0: in a 100-byte file without
    // zeros, Find(90, 120, 0) returns 100.
    if (value == 0 && p < to)
        return p;
    return to;
}

RepairFileReader &CurrentFileReader()
{
    static RepairFileReader reader;
    static quint64 generation = ~quint64(0);
    // A new file may get the address of a freed one, so the pointer alone is not enough.
    if (generation != RepairState::CurrentFileGeneration() || reader.Device() != RepairState::CurrentFile.get()) {
        reader.Attach(RepairState::CurrentFile.get());
        generation = RepairState::CurrentFileGeneration();
    }
    return reader;
}
