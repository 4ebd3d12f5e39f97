// The combinations a RAID parameter sweep tries: every order of the member
// disks times every chosen block size, start sector and parity order. The
// list keeps only the choices and makes the i-th candidate on demand, in
// the order of the nested loops (disk order outermost, then block size,
// start sector, parity order): eight members with every choice would be
// about 17 million records otherwise.
#pragma once

#include <QtGlobal>

#include <vector>

struct RaidCandidate
{
    std::vector<qint32> DiskOrder; // disk numbers, in the order to try
    qint32 BlockKb = 0;            // 0: the dynamic-disk database gives it
    qint64 StartSector = 0;        // given to every member
    qint32 ParityCode = 0;         // parity order + 1 (1 to 4); 0 for a dynamic-disk RAID 0
};

class RaidCandidateList
{
public:
    // Most members a sweep permutes.
    static constexpr int kMaxMembers = 65;

    void Clear();
    // The sweep over `members` (in the user's order) and the chosen values;
    // false (the list empty) when a list is empty, there are more than
    // kMaxMembers members or the count does not fit in 64 bits.
    bool Set(const std::vector<qint32> &members, const std::vector<qint32> &blockKb,
             const std::vector<qint64> &startSectors, const std::vector<qint32> &parityCodes);

    qint64 Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Candidate `index` (0 to Count() - 1); an empty record outside.
    RaidCandidate At(qint64 index) const;

    // The order `index` of the members' permutations as the recursive swap
    // walk makes them: for a, b, c the orders abc, acb, bac, bca, cba, cab.
    static std::vector<qint32> DiskOrderAt(const std::vector<qint32> &members, qint64 index);
    // n!, or -1 when it does not fit in 64 bits.
    static qint64 OrderCount(int members);

private:
    std::vector<qint32> m_members;
    std::vector<qint32> m_blockKb;
    std::vector<qint64> m_startSectors;
    std::vector<qint32> m_parityCodes;
    qint64 m_count = 0;
};
