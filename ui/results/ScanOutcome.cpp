#include "ui/results/ScanOutcome.h"

ScanOutcome ScanOutcome::Of(const ScanEndFacts &facts)
{
    ScanOutcome outcome;
    outcome.fileListOffered = facts.fileListOffered;
    // The File Type list first where the folder list is empty, or where a
    // formatted volume's files lie in rebuilt folders, one to open after
    // another (where the source offers the File Type list at all).
    outcome.list = facts.listShown;
    if (facts.typeItems != 0
        && (facts.folderItems == 0 || (facts.formattedVolume && facts.fileListOffered)))
        outcome.list = 2;
    outcome.deepScanOffered = !facts.deepScan && !facts.resumedFromScanInfo;

    if (facts.folderItems == 0 && facts.typeItems == 0) {
        outcome.message = facts.apfsOpenFailed ? Message::None : Message::NoDataFound;
        return outcome;
    }
    outcome.message = Message::Summary;
    outcome.summaryFolders = facts.folderItems ? facts.folderItems : facts.typeItems;
    if (facts.resumedFromScanInfo)
        outcome.hint = DeepScanHint::Hidden;
    else
        outcome.hint = facts.deepScan ? DeepScanHint::AfterDeepScan : DeepScanHint::TryDeepScan;
    return outcome;
}
