#include "core/RaidCandidates.h"

#include <limits>
#include <utility>

namespace {

// a x b, or -1 when it does not fit.
qint64 Times(qint64 a, qint64 b)
{
    if (a < 0 || b < 0)
        return -1;
    if (a != 0 && b > std::numeric_limits<qint64>::max() / a)
        return -1;
    return a * b;
}

} // namespace

void RaidCandidateList::Clear()
{
    m_members.clear();
    m_blockKb.clear();
    m_startSectors.clear();
    m_parityCodes.clear();
    m_count = 0;
}

bool RaidCandidateList::Set(const std::vector<qint32> &members, const std::vector<qint32> &blockKb,
                            const std::vector<qint64> &startSectors, const std::vector<qint32> &parityCodes)
{
    Clear();
    if (members.empty() || members.size() > size_t(kMaxMembers) || blockKb.empty() || startSectors.empty()
        || parityCodes.empty())
        return false;
    qint64 count = OrderCount(int(members.size()));
    count = Times(count, qint64(blockKb.size()));
    count = Times(count, qint64(startSectors.size()));
    count = Times(count, qint64(parityCodes.size()));
    if (count <= 0)
        return false;
    m_members = members;
    m_blockKb = blockKb;
    m_startSectors = startSectors;
    m_parityCodes = parityCodes;
    m_count = count;
    return true;
}

RaidCandidate RaidCandidateList::At(qint64 index) const
{
    RaidCandidate c;
    if (index < 0 || index >= m_count)
        return c;
    const qint64 parities = qint64(m_parityCodes.size());
    const qint64 starts = qint64(m_startSectors.size());
    const qint64 blocks = qint64(m_blockKb.size());
    c.ParityCode = m_parityCodes[size_t(index % parities)];
    index /= parities;
    c.StartSector = m_startSectors[size_t(index % starts)];
    index /= starts;
    c.BlockKb = m_blockKb[size_t(index % blocks)];
    index /= blocks;
    c.DiskOrder = DiskOrderAt(m_members, index);
    return c;
}

qint64 RaidCandidateList::OrderCount(int members)
{
    qint64 count = 1;
    for (int k = 2; k <= members; ++k) {
        count = Times(count, k);
        if (count < 0)
            return -1;
    }
    return count;
}

std::vector<qint32> RaidCandidateList::DiskOrderAt(const std::vector<qint32> &members, qint64 index)
{
    // The walk swaps position k with one of the positions k..n-1 and keeps
    // the swap while it descends: the index's digits in the factorial base
    // (most significant first) say which, and the swaps apply in turn.
    std::vector<qint32> order = members;
    const int n = int(order.size());
    if (n > kMaxMembers || index < 0)
        return order;
    // With more than 20 members only the last 20 positions can move within
    // a 64-bit index; the digits of the first ones are 0.
    int first = 0;
    while (first < n && OrderCount(n - first) < 0)
        ++first;
    index %= OrderCount(n - first);
    for (int k = first; k < n - 1; ++k) {
        const qint64 below = OrderCount(n - k - 1);
        const qint64 digit = index / below;
        index %= below;
        std::swap(order[size_t(k)], order[size_t(k + digit)]);
    }
    return order;
}
