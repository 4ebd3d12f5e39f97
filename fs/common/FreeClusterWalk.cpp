#include "fs/common/FreeClusterWalk.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr quint64 kWindowBytes = 8ull << 20;
// A window is read piece by piece as its clusters are examined, so that
// the bytes examined are still in the processor's cache; the read part
// reaches at least this far past the cluster examined (an MFT record that
// begins in its last sector is whole).
constexpr quint64 kPieceBytes = 1ull << 20;
constexpr quint64 kLookAheadBytes = 64ull << 10;

} // namespace

FreeClusterWalk::FreeClusterWalk(Host &host, const Geometry &geometry)
    : m_host(host), m_geo(geometry)
{
    m_geo.sectorBytes = qMax<quint32>(m_geo.sectorBytes, 1u);
    m_geo.units = qMax<quint32>(m_geo.units, 1u);
    m_geo.sectorsPerCluster = qMax<quint32>(m_geo.sectorsPerCluster, 1u);
    m_clusterBytes = quint64(m_geo.sectorsPerCluster) * m_geo.sectorBytes;
    const quint64 span = m_geo.endCluster > m_geo.firstCluster ? m_geo.endCluster - m_geo.firstCluster : 1;
    m_windowClusters = qMax<quint64>(1, kWindowBytes / m_clusterBytes);
    // A block's clusters fill one window (one bitmap byte at the least, one
    // sector at the most).
    m_blockBytes = quint32(qBound<quint64>(1, m_windowClusters / 8, m_geo.sectorBytes));
    m_windowClusters = qMin(m_windowClusters, span);
    m_pieceClusters = qMax<quint64>(1, kPieceBytes / m_clusterBytes);
    m_lookAheadClusters = (kLookAheadBytes + m_clusterBytes - 1) / m_clusterBytes;
    // A piece is read only when fewer than the look-ahead and one cluster
    // are left ahead of the cluster examined: those and the piece fit.
    m_bufferClusters = qMin(m_windowClusters, m_pieceClusters + m_lookAheadClusters + 1);
    m_cluster = m_geo.firstCluster;
}

bool FreeClusterWalk::Prepare()
{
    m_buffer.reset(new (std::nothrow) quint8[size_t(m_bufferClusters * m_clusterBytes)]);
    return m_buffer != nullptr;
}

void FreeClusterWalk::StartBlock(bool ask)
{
    if (m_blockCounter == 0 || m_blockCounter == 64u * m_geo.units) {
        m_host.CheckPoint(m_cluster, ask);
        m_blockCounter = 0;
    }
    ++m_blockCounter;
    m_blockStart = m_cluster;
    m_windowRead = false;
}

const quint8 *FreeClusterWalk::ClusterData(quint64 cluster, quint64 *available)
{
    if (!m_windowRead || cluster < m_windowStart || cluster >= m_windowStart + m_windowCount) {
        // The block's window, or (clusters larger than a window's share of
        // a byte) one starting at this cluster.
        const quint64 start = m_windowRead || cluster >= m_blockStart + m_windowClusters ? cluster : m_blockStart;
        m_windowStart = start;
        m_windowCount = qMin(m_windowClusters, m_geo.endCluster - start);
        m_readEnd = start;
        m_bufferStart = start;
        m_windowRead = true;
        ++m_windowReads;
    }
    const quint64 windowEnd = m_windowStart + m_windowCount;
    const quint64 need = qMin(windowEnd, cluster + 1 + m_lookAheadClusters);
    if (m_readEnd < need) {
        // Clusters are examined in rising order: those passed over before
        // this one are never looked at, so the piece starts here.
        const quint64 first = qMax(m_readEnd, cluster);
        const quint64 end = qMin(windowEnd, qMax(need, first + m_pieceClusters));
        if (end - m_bufferStart > m_bufferClusters) {
            // The clusters from this one on that were read already move to
            // the front; those before it are never looked at again.
            const quint64 kept = m_readEnd > cluster ? m_readEnd - cluster : 0;
            if (kept)
                std::memmove(m_buffer.get(), m_buffer.get() + (cluster - m_bufferStart) * m_clusterBytes,
                             size_t(kept * m_clusterBytes));
            m_bufferStart = cluster;
        }
        quint8 *at = m_buffer.get() + (first - m_bufferStart) * m_clusterBytes;
        if (!m_host.ReadClusters(first, end - first, at))
            std::memset(at, 0, size_t((end - first) * m_clusterBytes));
        m_readEnd = end;
    }
    *available = (m_readEnd - cluster) * m_clusterBytes;
    return m_buffer.get() + (cluster - m_bufferStart) * m_clusterBytes;
}

bool FreeClusterWalk::WalkSector(const quint8 *bitmap)
{
    if (m_over || !m_buffer)
        return false;
    const quint32 sectorBytes = m_geo.sectorBytes;
    quint32 pos = 0;
    while (pos < sectorBytes) {
        if (m_cluster >= m_geo.endCluster || m_host.Stopped()) {
            m_over = true;
            return false;
        }
        if (pos % m_blockBytes == 0)
            StartBlock(true);
        const quint8 byte = bitmap[pos];
        if (byte == 0xFF) {
            m_cluster += 8;
            ++pos;
            continue;
        }
        quint32 next = pos + 1;
        for (quint32 b = 0; b < 8;) {
            if (((byte >> b) & 1) || m_cluster >= m_geo.endCluster) {
                ++m_cluster;
                ++b;
                continue;
            }
            quint64 available = 0;
            const quint8 *data = ClusterData(m_cluster, &available);
            const quint64 q = m_host.Examine(m_cluster, data, available);
            if (m_host.Stopped()) {
                m_over = true;
                return false;
            }
            if (q <= 1) {
                ++m_cluster;
                ++b;
                continue;
            }
            if (b + q < 8) {
                m_cluster += q;
                b += quint32(q);
                continue;
            }
            // The rest of this byte, then whole bytes: m of them in all,
            // the last one examined again from its first bit.
            m_cluster += 8 - b;
            const quint64 m = (b + q - 8) / 8;
            for (quint64 k = 1; k < m && next < sectorBytes; ++k, ++next) {
                if (next % m_blockBytes == 0)
                    StartBlock(false);
                m_cluster += 8;
            }
            break;
        }
        pos = next;
    }
    return true;
}
