#include "core/GlobalApp.h"

// The record layout only (header-only); the model library is not linked here.
#include "model/FoundEntry.h"
#include "signatures/engine/VideoRecords.h"
#include "core/FatReaderGeometry.h"
#include "platform/OpticalDevice.h"
#include "platform/RawDevice.h"

#include <cstdlib>

GlobalApp gApp;

float DpiScale = 0.0f;

FatReaderVolumeQuery QueryFatReaderVolume = nullptr;

GlobalApp::GlobalApp()
{
    // The saving run's deleted-files choice starts at "all files and
    // folders, deleted ones included".
    SaveScope = 1;
    BuildThemeStyleSheets();
    // The dialog backgrounds of the three themes (1-3 Vibrant families,
    // 4 Dark, 5 Light, 6 a Vibrant family).
    static const char *const backgrounds[] = {"#4D859B", "#596B9F", "#699091", "#3A3A3A", "#F6F7F9", "#758D57"};
    for (int k = 1; k <= 6; ++k)
        ThemeStyleStrings[k] = QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, "
                                              "stop:1 %1);")
                                   .arg(QLatin1String(backgrounds[k - 1]));
}

GlobalApp::~GlobalApp()
{
    while (VmPartitionsHead) {
        VmPartitionNode *next = VmPartitionsHead->next;
        delete VmPartitionsHead;
        VmPartitionsHead = next;
    }
    VmPartitionsTail = nullptr;
    FreeReadBuffer();
    FreeRunListBuffer();
    std::free(ScanWorkBlock);
    ScanWorkBlock = nullptr;
    // Scan result model: the records with their names and blocks, the count
    // list, then the indexes.
    FreeFoundList(FoundListHead, FoundPool);
    FoundListHead = FoundListTail = nullptr;
    for (FoundEntry *head : FoundRetiredLists)
        FreeFoundList(head, FoundPool);
    FoundRetiredLists.clear();
    FoundPool.Release();
    while (FolderCountList) {
        FolderCountNode *next = FolderCountList->next;
        delete FolderCountList;
        FolderCountList = next;
    }
    FolderCountListTail = nullptr;
    FoundIdIndex.clear();
    FoundChildrenIndex.clear();
    TypeFiledFiles.clear();
    FoundParentIndex.clear();
    FoundRawKeyIndex.clear();
    FolderCountSeen.clear();
    FolderCountNodes.clear();
    // Movie records and orphan atoms with their chunk lists.
    FoundVideoIndex.clear();
    FreeFoundVideoRecordList(FoundVideoList);
    FreeOrphanAtomList(OrphanMdatList);
    FreeOrphanAtomList(OrphanMoovList);
    FoundVideoList = FoundVideoListTail = nullptr;
    OrphanMdatList = OrphanMdatListTail = nullptr;
    OrphanMoovList = OrphanMoovListTail = nullptr;
    // The engines (FatReader, NtfsReader) are deleted by their own
    // libraries' tear-down functions (DeleteFatReader, DeleteNtfsReader),
    // which run before this object goes.

    // Signature lists and tables, then the selected-extension list.
    FreeActiveSignatureLists();
    AllHeaderList.clear();
    SelectedExtList.clear();
}

void GlobalApp::FreeReadBuffer()
{
    std::free(ReadBuffer);
    ReadBuffer = nullptr;
}

void GlobalApp::FreeRunListBuffer()
{
    std::free(RunListBuffer);
    RunListBuffer = nullptr;
    RunListBufferSize = 0;
}
