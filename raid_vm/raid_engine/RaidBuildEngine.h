// The RAID build dialog's logic without its widgets: the dialog's choices
// read into GlobalApp's RAID state, the layout map of one parity cycle for
// the virtual RAID reader, the manual parameters checked and collected, the
// candidate list of the parameter sweep and the texts of the "RAID Parity
// Order Map" table. GUI thread only, like the state it writes.
#pragma once

#include "raid_vm/raid_engine/RaidBuildChoices.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

// The cell texts of the parity-order map: one header per member ("Disk 3"
// or "Missing"), rows of one text per member.
struct RaidParityMap
{
    QStringList Headers;
    std::vector<QStringList> Rows;
    bool Generic = false; // the "?" pattern of a manual build
};

class RaidBuildEngine
{
public:
    // A new dialog forgets a dynamic-disk database found before.
    RaidBuildEngine();

    // Reads the choices into the RAID state; with `manual` and not
    // `mapOnly` returns CollectParameters(), otherwise builds the layout map
    // of the first checked block size and parity order and returns true.
    // False with a message for a set of more members than a sweep handles.
    bool BuildParityMaps(const RaidBuildChoices &choices, bool manual, bool mapOnly);
    // The dynamic-disk probe, the checks of the three lists (false after a
    // message), the lists collected and the candidates built.
    bool CollectParameters(const RaidBuildChoices &choices);
    // GlobalApp::RaidCandidates from the collected lists; false with a
    // message when their number does not fit in 64 bits.
    bool BuildCandidateList();
    // Every order of positions first..last of `order`, in the recursive
    // swap order, appended to `orders`.
    static void GenerateDiskOrders(std::vector<qint32> &order, int first, int last,
                                   std::vector<std::vector<qint32>> &orders);
    // The layout of the choices and the map's texts; empty while the set has
    // fewer members than its level needs.
    RaidParityMap RefreshParityMap(const RaidBuildChoices &choices);
    // The map's texts from GlobalApp::RaidLayout, or the generic pattern.
    RaidParityMap ShowParityMap(bool generic) const;
    // The "Build RAID" button's hand-over: the state and, in manual mode,
    // the candidates; `mode` receives the search mode for the process
    // dialog. False after a message.
    bool BuildRaid(const RaidBuildChoices &choices, RaidSearchMode *mode);

    // The message of the last refusal ("Select at least one block size.");
    // empty when none was shown.
    QString Message() const { return m_message; }
    // Member disks the dynamic-disk probe could not open (reading them
    // needs administrator rights), and a sentence naming them.
    const std::vector<qint32> &UnopenedMembers() const { return m_unopened; }
    QString UnopenedMembersText() const;

    // The lists of the last manual build.
    const std::vector<qint32> &BlockSizesKb() const { return m_blockKb; }
    const std::vector<qint64> &StartSectors() const { return m_startSectors; }
    const std::vector<qint32> &ParityCodes() const { return m_parityCodes; }

private:
    bool Refuse(const QString &message);

    QString m_message;
    std::vector<qint32> m_unopened;
    bool m_startSwitch = false;
    std::vector<qint32> m_blockKb;
    std::vector<qint64> m_startSectors;
    std::vector<qint32> m_parityCodes;
};
