/*
 * Frees and resets the process-wide repair state at several depths, from a single list up to
 * everything. The lists own their nodes through raw pointers, so they are emptied here node by
 * node, and head and tail become null together. Replacing or closing the current file raises a
 * generation number, by which a buffered reader can tell that its window is stale. The full reset
 * builds on the partial ones and then clears the remaining fields.
 */
#include "photo_repair/engine/RepairState.h"

#include <QBuffer>

namespace {

// The link is read before its node is deleted. Afterwards both pointers are null, so LinkAtTail
// can start a new list at once; an empty list passes through unharmed.
template <typename Node>
void FreeChain(Node *&head, Node *&tail)
{
    while (head) {
        Node *next = head->next;
        delete head;
        head = next;
    }
    tail = nullptr;
}

} // namespace

// The old device is destroyed by the assignment. Comparing pointers would not reveal the change,
// since a new device may lie at the same address, hence the counter.
void RepairState::SetCurrentFile(std::unique_ptr<QIODevice> file)
{
    CurrentFile = std::move(file);
    ++s_currentFileGeneration;
}

// The generation rises even when no file was open.
void RepairState::CloseCurrentFile()
{
    if (CurrentFile)
        CurrentFile->close();
    CurrentFile.reset();
    ++s_currentFileGeneration;
}

void RepairState::SetCurrentFileBytes(const QByteArray &bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    // QBuffer accepts new data only while it is closed, so this must precede open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // SetCurrentFile leaves the size alone, so it is set here.
    CurrentFileSize = bytes.size();
    SetCurrentFile(std::move(buffer));
}

void FreeStrayMarkerList()
{
    FreeChain(RepairState::StrayMarkerList, RepairState::StrayMarkerListTail);
}

void FreeSegmentAndStrayLists()
{
    FreeChain(RepairState::SegmentList, RepairState::SegmentListTail);
    FreeStrayMarkerList();
}

void FreeMarkerLists()
{
    FreeSegmentAndStrayLists();
    RepairState::CloseCurrentFile();
    ResetTableValues();
}

void ResetTableValues()
{
    RepairState::DqtNoMatch = 1;
    RepairState::DhtSegmentCount = 0;
    RepairState::DqtSegmentLength = 0;
    RepairState::DqtTableCount = 0;
    RepairState::DqtSegmentIndex = 0;
    RepairState::DqtPairPatched = 0;
    RepairState::DqtTriplePatched = 0;
    RepairState::DqtGuessed = 0;
    // A first byte of 0 marks the table absent; the other 24 values stay in the array.
    RepairState::DqtPrefix0[0] = 0;
    RepairState::DqtPrefix1[0] = 0;
    RepairState::DhtTable2Offset = 0;
    RepairState::DhtTable3Offset = 0;
    RepairState::DhtTable4Offset = 0;
    RepairState::DhtReplacementLength = 0;
}

void FreeSecondSegmentList()
{
    FreeChain(RepairState::SecondSegmentList, RepairState::SecondSegmentListTail);
}

// OutputRecordCount is not touched, so callers set it to 0 themselves.
void FreeOutputRecords()
{
    FreeChain(RepairState::OutputRecords, RepairState::OutputRecordsTail);
}

// Not for use during a run, as it would also wipe a pending stop request. A field added to
// RepairState needs its own line here, since nothing else returns it to its start value.
// DqtNoMatch gets its 1 from FreeMarkerLists.
void RepairState::Reset()
{
    FreeMarkerLists(); // segment and stray lists, CurrentFile, the per-file table values
    FreeSecondSegmentList();
    FreeOutputRecords();

    InputPath.clear();
    CurrentFileSize = 0;
    ScannedFileSize = 0;
    CurrentFileName.clear();
    CurrentSuffix.clear();
    WorkFolder.clear();
    TempFilePath.clear();
    UseTempFile = 0;
    TempFileState = 0;
    OutputPath.clear();
    CopyLength = 0;

    AbortRequested = 0;
    RepairLoopActive = 0;
    RunMode = 0;
    SampleJpegChosen = 0;
    SampleHeicChosen = 0;

    SeveralImages = 0;
    ScanDataStart = 0;
    ThumbnailFound = 0;
    SubImageScanActive = 0;

    // The call at the top cleared only the first byte of two of these arrays; here they are zeroed
    // whole.
    DqtPrefix0.fill(0);
    DqtPrefix1.fill(0);
    DqtPrefix2.fill(0);
    DqtSegment1.fill(0);
    DqtSegment2.fill(0);
    DqtSegment3.fill(0);
    DhtTable2Head.fill(0);
    DhtTable3Head.fill(0);
    DhtTable4Head.fill(0);
    DhtReplacement.fill(0);
    Component3TableId = 0;
    ScanDataOutputOffset = 0;

    RepairedFilePath.clear();
    RepairedFileName.clear();
    Thumbnail1Name.clear();
    Thumbnail1Path.clear();
    Thumbnail2Name.clear();
    Thumbnail2Path.clear();
    ThumbnailFolder.clear();
    OutputNames.clear();
    OutputChecks.clear();
    LastCheckFailure.clear();
    OutputRecordCount = 0;
    InvalidFileCount = 0;

    ChosenFolder.clear();
    OutputFolderName.clear();
    DestinationFolder.clear();
    SaveName.clear();
    RenameToName.clear();
    OverwriteOnce = RenameOnce = SkipOnce = 0;
    OverwriteAll = RenameAll = SkipAll = 0;
    FolderOverwrite = FolderRenamed = FolderCancelled = 0;
    CopyCounter = 0;
    // This deletes the dialogs, so they must be installed again before another question can be
    // asked.
    FolderExistDialog.reset();
    FileExistDialog.reset();

    HeicInput.reset();
    HeicOutput.reset();
    HeicCopyWhole = HeicCopyUnits = 0;
    // HeicUnitCount is a reference to this field and is cleared with it.
    HevcSliceCount = 0;
    HeicLayoutFlags.fill(0);
    HeicTileUnknown = 0;
    HeicIinfDistance = SampleIinfDistance = 0;
    HeicCheckResult = 0;
    DngIfdAt18Header = DngBigEndianHeader = DngLittleEndianHeader = 0;
}
