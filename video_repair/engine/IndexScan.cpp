/*
 * Maps scan positions to a progress range of at most 2^30 and reports again only after another
 * 2^20 bytes.
 */
#include "video_repair/engine/IndexScan.h"

#include <algorithm>

namespace {

constexpr quint64 kMaxRange = quint64(1) << 30;
constexpr quint64 kStep = quint64(1) << 20;

} // namespace

IndexScanProgress::IndexScanProgress(const IndexScanSink &sink, quint64 size)
    : m_sink(sink), m_size(size), m_range(quint32(std::min(size, kMaxRange)))
{
    if (m_sink.setRange)
        m_sink.setRange(m_range);
}

void IndexScanProgress::At(quint64 position)
{
    if (position < m_next || !m_sink.setValue)
        return;
    m_next = position + kStep;
    // Larger sizes are scaled: position 2^30 of 2^32 bytes reports 2^28.
    const quint64 value = m_size <= kMaxRange ? position : quint64(double(position) / double(m_size) * double(m_range));
    m_sink.setValue(quint32(std::min<quint64>(value, m_range)));
}
