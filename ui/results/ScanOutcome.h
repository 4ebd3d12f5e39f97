// The outcome of a finished scan, decided from its results alone: the list
// that opens, whether a deep scan is still offered, and which message
// follows with the counts it gives. The result page gathers the facts and
// applies the outcome to its widgets and the scan bar.
#pragma once

#include <QtGlobal>

struct ScanEndFacts
{
    quint32 folderItems = 0; // items of the folder tree
    quint32 typeItems = 0;   // items of the File Type tree
    quint8 listShown = 1;    // the list shown before the end: 1 folders, 2 File Types
    // The quick scan found the volume formatted: its files lie in rebuilt
    // and nameless folders.
    bool formattedVolume = false;
    // The source offers the File Type and deleted lists (not a folder-only
    // source).
    bool fileListOffered = true;
    bool deepScan = false;
    bool resumedFromScanInfo = false;
    // The APFS volume could not be opened and the user was told so.
    bool apfsOpenFailed = false;
};

class ScanOutcome
{
public:
    enum class Message {
        None,        // already explained: nothing more to say
        NoDataFound, // "No Data Found"
        Summary,     // the files, folders and bytes found
    };
    enum class DeepScanHint {
        Hidden,        // a kept scan's result: no hint, no bulb
        AfterDeepScan, // "Click 'OK' to view all the data found ..."
        TryDeepScan,   // "In case you do not find ... please click on 'Deep Scan' ..."
    };

    static ScanOutcome Of(const ScanEndFacts &facts);

    quint8 list = 1;
    bool fileListOffered = true;
    bool deepScanOffered = false;
    Message message = Message::None;
    // The summary's folder count: the folder tree's items, the File Type
    // tree's where the folder tree is empty.
    quint32 summaryFolders = 0;
    DeepScanHint hint = DeepScanHint::Hidden;
};
