// What the RAID build dialog holds: the level, the parity delay, the member
// rows of the disk-order list (as the list shows them) and the three check
// lists with their switches. The dialog fills it; the engine reads it.
#pragma once

#include "disk/VirtualRaid.h"

#include <QString>
#include <QStringList>

#include <vector>

// The entries of the parity-order list, in RaidParityOrder's order;
// candidate and result records keep the position plus one.
inline constexpr int kRaidParityOrders = 4;

// How the process dialog searches.
enum RaidSearchMode : int {
    RaidSearchAutomatic = 0,
    RaidSearchStoredResults = 1,
    RaidSearchSweep = 2,
};

// One row of the disk-order list: its "Disk No", "RAID Start Sector" and
// "Total Sectors" texts.
struct RaidMemberRow
{
    QString DiskText;  // "Disk 3" or the translated "Missing or Corrupt"
    QString StartText; // "0" unless edited
    QString TotalText; // "0" for a placeholder
};

// One entry of a check list.
struct RaidChoiceEntry
{
    QString Text;
    bool Checked = false;
};

struct RaidBuildChoices
{
    // Most entries of the start-sector list.
    static constexpr int kMaxStartSectors = 32;

    int Level = 5; // 0, 5 or 6
    QString DelayText = QStringLiteral("1");
    std::vector<RaidMemberRow> Members;
    std::vector<RaidChoiceEntry> BlockSizes;   // "1 KB" ... "4096 KB"
    std::vector<RaidChoiceEntry> StartSectors; // "0", "63", ... then the user's
    std::vector<RaidChoiceEntry> ParityOrders; // the four orders, in list order
    bool UseStartList = false;
    bool UseBlockList = false;
    bool UseParityList = false;

    // What the dialog shows when it opens: RAID 5, delay 1, the offered
    // values with the first of each list checked, automatic mode.
    static RaidBuildChoices Defaults();
    // The mode buttons: manual turns all three switches on, automatic off.
    void SetManual(bool manual);
    // A build is manual when any switch is on.
    bool Manual() const { return UseStartList || UseBlockList || UseParityList; }
    // Appends a start sector the user typed (checked); false when the list
    // is full or the text is not an integer.
    bool AddStartSector(const QString &text);

    // The member row of a physical disk and of a placeholder.
    static RaidMemberRow DiskRow(int diskNumber, qint64 totalSectors, qint64 startSector = 0);
    static RaidMemberRow MissingRow();
};

// Fewest members of a level: 2, 3 or 4 (0 for another level).
int RaidMinimumMembers(int level);

// The dialog's texts, through the translator of the build dialog.
QString RaidMissingText();                 // "Missing or Corrupt"
QString RaidParityOrderName(int order);    // "Left Synchronous" ...
QString RaidParityOrderListText(int order); // "Left Synchronous (backward dynamic)" ...
QString RaidBlockSizeText(int kb);          // "64 KB"
