// What the tool bar's Help and Update buttons read of the program's state:
// the screen of the work flow the user is on, and whether the user asked
// for the update check (the checker then reports every outcome). GUI
// thread only.
#pragma once

struct HelpContextFlags
{
    // Tested in this order by the help buttons; the first set one names
    // the help page's topic.
    static inline int HelpStartPage = 0;
    static inline int HelpPhotosAdded = 0;
    static inline int HelpRepairing = 0;
    static inline int HelpPreviewSave = 0;
    static inline int HelpAdvancedRepair = 0;

    // Sets `flag` alone (a new window, going Back).
    static void StartOn(int &flag)
    {
        HelpStartPage = HelpPhotosAdded = HelpRepairing = HelpPreviewSave = HelpAdvancedRepair = 0;
        flag = 1;
    }
    // The topic of the first flag set; empty when none is.
    static const char *Topic()
    {
        if (HelpStartPage)
            return "about-mendolith";
        if (HelpPhotosAdded)
            return "adding-files-for-repair";
        if (HelpRepairing)
            return "repairing-corrupt-files";
        if (HelpPreviewSave)
            return "previewing-and-saving-files";
        if (HelpAdvancedRepair)
            return "performing-advanced-repair";
        return "";
    }
};

// Set by the Update buttons; the update checker clears it once it has
// reported.
struct UpdateRequest
{
    static inline bool UpdateAskedByUser = false;
};
