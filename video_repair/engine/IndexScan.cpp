#include "video_repair/engine/IndexScan.h"

#include "video_repair/engine/WindowReader.h"

#include <algorithm>
#include <iterator>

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
    const quint64 value = m_size <= kMaxRange ? position : quint64(double(position) / double(m_size) * double(m_range));
    m_sink.setValue(quint32(std::min<quint64>(value, m_range)));
}

bool IsSteppedOverBoxType(const quint8 *w)
{
    static const char *const types[] = {"free", "wide", "pict", "meta", "meco", "uuid", "pdin", "mdat", "ftyp"};
    return std::any_of(std::begin(types), std::end(types), [w](const char *t) { return TypeIs(w, t); });
}

quint32 SizeBeforeType(WindowReader &file, quint64 typeAt)
{
    return typeAt >= 4 ? file.BigEndian32(typeAt - 4) : 0;
}

quint64 BoxStep(WindowReader &file, quint64 typeAt, quint64 largeMdatStep)
{
    const quint32 boxSize = SizeBeforeType(file, typeAt);
    if (TypeIs(file.Peek(typeAt, 4), "mdat"))
        return boxSize == 1 ? largeMdatStep : 4;
    return boxSize != 0 ? boxSize : 1;
}
