/*
 * Turns the dialog's choices into the RAID state held in gApp, then either into one layout to
 * display or into a list of candidates to try. BuildParityMaps comes first on both paths: it
 * resets that state and fills in the members. A manual build goes on through CollectParameters to
 * BuildCandidateList, while an automatic build or a map refresh lays out the first checked values.
 * ShowParityMap only reads what was left in gApp, so it has to follow a successful
 * BuildParityMaps. A refusal returns false and leaves its text in m_message.
 */
#include "raid_vm/raid_engine/RaidBuildEngine.h"

#include "core/GlobalApp.h"
#include "core/RaidCandidates.h"
#include "disk/DynamicDisk.h"
#include "disk/VirtualRaid.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("RAIDBuildDialog", text);
}

// The number in a block-size entry ("64 KB"); 0 when there is none.
qint32 BlockKbOf(const QString &text)
{
    // Undoes RaidBlockSizeText by removing the unit as the current translation writes it: "64 KB"
    // becomes 64. Text that is still no number gives 0.
    QString t = text;
    t.remove(Tr("KB"));
    t.remove(QLatin1Char(' '));
    return t.trimmed().toInt();
}

// The first checked entry, else the first one; -1 for an empty list.
int FirstChecked(const std::vector<RaidChoiceEntry> &list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].Checked)
            return int(i);
    return list.empty() ? -1 : 0;
}

bool AnyChecked(const std::vector<RaidChoiceEntry> &list)
{
    return std::any_of(list.begin(), list.end(), [](const RaidChoiceEntry &e) { return e.Checked; });
}

int FirstCheckedOrder(const RaidBuildChoices &choices)
{
    // Bounded by the number of known orders too, so surplus entries in the list cannot give an
    // order without a name.
    for (size_t i = 0; i < choices.ParityOrders.size() && i < size_t(kRaidParityOrders); ++i)
        if (choices.ParityOrders[i].Checked)
            return int(i);
    return RaidLeftSynchronous;
}

} // namespace

RaidBuildEngine::RaidBuildEngine()
{
    gApp.LdmRaidMode = 0;
}

bool RaidBuildEngine::Refuse(const QString &message)
{
    m_message = message;
    return false;
}

bool RaidBuildEngine::BuildParityMaps(const RaidBuildChoices &choices, bool manual, bool mapOnly)
{
    m_message.clear();
    // Counts down once per placeholder below, so after the loop its negative is the number of
    // missing members.
    gApp.CurrentStripeMissing = 0;
    gApp.RaidLevel = 0;
    gApp.RaidParityDelay = 0;
    gApp.RaidMemberCount = 0;
    gApp.RaidStripeBytes = 0;
    gApp.RaidStripeSectors = 0;
    gApp.RaidLayoutPeriod = 0;
    gApp.RaidMembers = {};
    gApp.RaidOrderText.clear();

    const int n = int(choices.Members.size());
    // Tested before any member is stored. The state was reset above, so a refused set leaves a
    // member count of 0.
    if (n > RaidCandidateList::kMaxMembers)
        return Refuse(Tr("A RAID set can be built from at most %1 disks.").arg(RaidCandidateList::kMaxMembers));
    // Text that is no number converts to 0 and becomes 1; 50 becomes 32.
    gApp.RaidMemberCount = n;
    // The list offers 1 to 32; a delay outside makes no layout.
    gApp.RaidParityDelay = quint8(std::clamp(choices.DelayText.trimmed().toInt(), 1, 32));
    gApp.RaidLevel = quint8(choices.Level == 0 ? 0 : choices.Level == 5 ? 5 : 6);

    const QString missing = RaidMissingText();
    int placeholders = 0;
    for (int i = 0; i < n; ++i) {
        const RaidMemberRow &row = choices.Members[size_t(i)];
        RaidMember member;
        if (row.DiskText == missing) {
            // Each placeholder gets its own negative number, -1 and then -2, which lets a layout
            // cell be matched to the right one. The rows Disk 3, missing, Disk 5 give the members
            // 3, -1, 5 and, for RAID 5, the untranslated order text "3-M-5".
            member.Disk = --gApp.CurrentStripeMissing;
            ++placeholders;
            gApp.RaidOrderText += gApp.RaidLevel == 6 ? QStringLiteral("M%1-").arg(placeholders) : Tr("M-");
        } else {
            QString text = row.DiskText;
            text.remove(Tr("Disk"), Qt::CaseSensitive);
            text = text.trimmed();
            member.Disk = text.toInt();
            gApp.RaidOrderText += text + QLatin1Char('-');
        }
        member.Start = row.StartText.trimmed().toLongLong();
        member.TotalSectors = row.TotalText.trimmed().toLongLong();
        gApp.RaidMembers[size_t(i)] = member;
        gApp.RaidMemberDefaults[size_t(i)] = member;
    }
    // Each member added a trailing dash; the last one goes.
    if (!gApp.RaidOrderText.isEmpty())
        gApp.RaidOrderText.chop(1);

    // A manual build has several values to try and goes to the candidate list; mapOnly skips this,
    // so that a map can be drawn while the manual switches are on.
    if (manual && !mapOnly)
        return CollectParameters(choices);

    const int block = FirstChecked(choices.BlockSizes);
    const qint32 kb = block < 0 ? 0 : BlockKbOf(choices.BlockSizes[size_t(block)].Text);
    // One KB is two 512-byte sectors: 64 KB gives 128 sectors and 65536 bytes.
    gApp.RaidStripeSectors = quint32(std::max(kb, 0)) * 2;
    gApp.RaidStripeBytes = qint64(std::max(kb, 0)) * 1024;
    const int d = gApp.RaidParityDelay;
    const int order = FirstCheckedOrder(choices);
    gApp.RaidLayout.clear();
    switch (gApp.RaidLevel) {
    case 5:
        // The data blocks in one full turn of the parity: n times d rows with n - 1 data blocks
        // each. Four members with delay 1 give 12, with delay 16 they give 192.
        gApp.RaidLayoutPeriod = quint32(std::max(n - 1, 0) * d * n);
        gApp.RaidParityOrderName = RaidParityOrderName(order);
        BuildRaidLayout(order);
        break;
    case 6:
        gApp.RaidParityOrderName = RaidParityOrderName(order);
        BuildRaid6Layout(order);
        // The counter is -2 when two members are missing; rebuilding both in RAID 6 takes
        // Galois-field arithmetic, hence the tables.
        if (gApp.CurrentStripeMissing == -2)
            InitGaloisTables();
        break;
    default:
        BuildRaidLayout(order);
        break;
    }
    return true;
}

bool RaidBuildEngine::CollectParameters(const RaidBuildChoices &choices)
{
    // The probe speaks for the members of this build only: a database
    // found on other disks before must not turn this one into its RAID.
    gApp.LdmRaidMode = 0;
    m_unopened.clear();
    if (gApp.RaidLevel == 0 || gApp.RaidLevel == 5) {
        gApp.LdmHeaders.clear();
        if (ReadLdmPrivateHeaders(&m_unopened) && !gApp.LdmHeaders.empty()) {
            ReadLdmVblkRecords();
            // All four kinds of record have to be present before the database is used; otherwise
            // the mode stays 0 and the dialog's values are tried.
            if (!gApp.LdmComponents.empty() && !gApp.LdmDisks.empty() && !gApp.LdmPartitions.empty()
                && !gApp.LdmVolumes.empty()) {
                gApp.LdmRaidMode = 1;
                // Stable, so records with the same disk number keep the order in which they were
                // read.
                std::stable_sort(gApp.LdmDisks.begin(), gApp.LdmDisks.end(),
                                 [](const LdmDiskRecord &a, const LdmDiskRecord &b) {
                                     return a.DiskNumber < b.DiskNumber;
                                 });
            }
        }
    }

    // A list is checked for an empty choice only when its switch is on; with the switch off, the
    // fallbacks below supply a value.
    if (choices.UseBlockList && !AnyChecked(choices.BlockSizes))
        return Refuse(Tr("Select at least one block size."));
    if (choices.UseParityList && !AnyChecked(choices.ParityOrders))
        return Refuse(Tr("Select at least one parity order."));
    if (choices.UseStartList && !AnyChecked(choices.StartSectors))
        return Refuse(Tr("Select at least one sector size."));

    m_blockKb.clear();
    m_startSectors.clear();
    m_parityCodes.clear();
    for (const RaidChoiceEntry &e : choices.BlockSizes)
        if (e.Checked)
            m_blockKb.push_back(BlockKbOf(e.Text));
    if (m_blockKb.empty() && !choices.BlockSizes.empty())
        m_blockKb.push_back(BlockKbOf(choices.BlockSizes.front().Text));
    m_startSwitch = choices.UseStartList;
    if (choices.UseStartList) {
        for (const RaidChoiceEntry &e : choices.StartSectors)
            if (e.Checked)
                m_startSectors.push_back(qint64(e.Text.trimmed().toInt()));
    } else {
        // With the start switch off, the only start value collected is 0.
        gApp.RaidStartFromCandidate = 0;
        m_startSectors.push_back(0);
    }
    // Codes are the list position plus one, so "Right Synchronous" at position 2 becomes 3. With
    // nothing checked, code 1 stands for the first order.
    for (size_t i = 0; i < choices.ParityOrders.size() && i < size_t(kRaidParityOrders); ++i)
        if (choices.ParityOrders[i].Checked)
            m_parityCodes.push_back(qint32(i) + 1);
    if (m_parityCodes.empty())
        m_parityCodes.push_back(1);
    return BuildCandidateList();
}

bool RaidBuildEngine::BuildCandidateList()
{
    // Cleared ahead of the early return, so that candidates of an earlier build cannot survive
    // into this one.
    gApp.RaidCandidates.Clear();
    const int n = std::clamp(gApp.RaidMemberCount, 0, RaidCandidateList::kMaxMembers);
    std::vector<qint32> members;
    for (int m = 0; m < n; ++m)
        members.push_back(gApp.RaidMembers[size_t(m)].Disk);
    // Nothing to combine is not a refusal: the call succeeds with an empty list.
    if (members.empty() || m_blockKb.empty())
        return true;
    bool made = true;
    if (gApp.LdmRaidMode == 1) {
        // The database gives the block size and the members' starts.
        if (gApp.RaidLevel == 5)
            made = gApp.RaidCandidates.Set(members, {0}, {0}, m_parityCodes);
        else if (gApp.RaidLevel == 0)
            made = gApp.RaidCandidates.Set(members, {0}, {0}, {0});
    } else {
        std::vector<qint64> starts = m_startSwitch ? m_startSectors : std::vector<qint64>{0};
        made = gApp.RaidCandidates.Set(members, m_blockKb, starts, m_parityCodes);
    }
    if (!made)
        return Refuse(Tr("There are too many combinations to try. Choose fewer disks or fewer values."));
    return true;
}

// Appends every ordering of the positions first to last by putting each element in front in turn
// and recursing on the rest. {1,2,3} gives 123, 132, 213, 231, 321, 312. The number of results is
// the factorial of the length, 40320 for 8. Bounds outside the vector add nothing.
void RaidBuildEngine::GenerateDiskOrders(std::vector<qint32> &order, int first, int last,
                                         std::vector<std::vector<qint32>> &orders)
{
    if (first < 0 || last >= int(order.size()) || first > last)
        return;
    if (first == last) {
        orders.push_back(order);
        return;
    }
    for (int i = first; i <= last; ++i) {
        std::swap(order[size_t(first)], order[size_t(i)]);
        GenerateDiskOrders(order, first + 1, last, orders);
        // Undoes the swap, so the next turn starts from the same sequence and the caller gets its
        // vector back unchanged.
        std::swap(order[size_t(first)], order[size_t(i)]);
    }
}

RaidParityMap RaidBuildEngine::RefreshParityMap(const RaidBuildChoices &choices)
{
    // Too few members for the level give an empty map, and gApp is left untouched.
    if (int(choices.Members.size()) < RaidMinimumMembers(choices.Level == 0 ? 0 : choices.Level == 5 ? 5 : 6))
        return {};
    gApp.RaidStartFromCandidate = choices.UseStartList ? 1 : 0;
    // The last argument asks for the layout alone, so no candidate list is built and no disk is
    // probed for a database here.
    if (!BuildParityMaps(choices, choices.Manual(), true))
        return {};
    return ShowParityMap(choices.UseParityList);
}

RaidParityMap RaidBuildEngine::ShowParityMap(bool generic) const
{
    RaidParityMap map;
    map.Generic = generic;
    const int n = std::clamp(gApp.RaidMemberCount, 0, int(gApp.RaidMembers.size()));
    if (n < 1)
        return map;
    for (int m = 0; m < n; ++m) {
        const qint32 disk = gApp.RaidMembers[size_t(m)].Disk;
        map.Headers << (disk == -1 || disk == -2 ? Tr("Missing") : Tr("Disk") + QLatin1Char(' ') + QString::number(disk));
    }
    // The generic map shows only the principle, with "?" for parity moving along the diagonal and
    // data blocks numbered through. Three members with delay 1 give the rows "? 1 2", "3 ? 4" and
    // "5 6 ?".
    if (generic) {
        const int rows = int(gApp.RaidParityDelay) * n;
        int number = 1;
        for (int i = 0; i < rows; ++i) {
            QStringList row;
            for (int m = 0; m < n; ++m)
                row << (m == i % n ? QStringLiteral("?") : QString::number(number++));
            map.Rows.push_back(row);
        }
        return map;
    }
    const std::vector<RaidLayoutEntry> &layout = gApp.RaidLayout;
    const size_t rows = layout.size() / size_t(n);
    QString label;
    for (size_t i = 0; i < rows; ++i) {
        QStringList row;
        for (int m = 0; m < n; ++m) {
            const qint32 disk = gApp.RaidMembers[size_t(m)].Disk;
            // Cells are found by their member's disk number, not by column, since a layout row
            // need not follow the member order. The search begins at the first cell of the row.
            for (size_t c = i * size_t(n); c < layout.size(); ++c) {
                if (layout[c].MemberDisk != disk)
                    continue;
                const wchar_t *text = layout[c].Label;
                // The length stops at the first null character or at 260, so a label that fills
                // its buffer is not read past the end.
                label = QString::fromWCharArray(text, int(std::find(text, text + 260, L'\0') - text));
                break;
            }
            row << label;
        }
        map.Rows.push_back(row);
    }
    return map;
}

bool RaidBuildEngine::BuildRaid(const RaidBuildChoices &choices, RaidSearchMode *mode)
{
    // Set before the call because CollectParameters clears it again when the start switch is off.
    gApp.RaidStartFromCandidate = choices.UseStartList ? 1 : 0;
    const bool manual = choices.Manual();
    if (!BuildParityMaps(choices, manual, false))
        return false;
    // Written only on success; a caller that does not need the mode can pass null.
    if (mode)
        *mode = manual ? RaidSearchSweep : RaidSearchAutomatic;
    return true;
}

QString RaidBuildEngine::UnopenedMembersText() const
{
    if (m_unopened.empty())
        return {};
    QStringList disks;
    // Disks 2 and 3 come out as "Disk 2, Disk 3" in front of the message.
    for (qint32 d : m_unopened)
        disks << Tr("Disk") + QLatin1Char(' ') + QString::number(d);
    return Tr("%1 could not be opened. Reading member disks needs administrator (root) rights.")
        .arg(disks.join(QStringLiteral(", ")));
}
