// Arbitrary bytes as the entries of a loaded scan filed in the File Type
// view, and as an optical drive record with a disc's node calls.
//
// Input: one byte choosing the ScanRootKind and the category choice, then
// stored records (the loaded scan); the same bytes are also read as the
// drive record and, 16 bytes a call, as optical node calls.
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundEntryRecord.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QSet>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const quint8 kKinds[] = {RootKindFat, RootKindNtfs, RootKindExFat, RootKindExt,
                         RootKindHfsPlus, RootKindApfs, RootKindBtrfs, RootKindLogicalImage};

// The view's items come in order: a category under an existing top item or
// none, an extension folder under its category; every filed file is in the
// index of its folder.
void CheckView(FoundTreeFeed &page)
{
    QSet<quint32> typeIds;
    for (const TreeItemRequest &r : page.TakeAll()) {
        if (r.kind == TreeItemRequest::RootItem && r.tree == 2)
            typeIds.insert(r.id);
        if (r.kind != TreeItemRequest::TypeFolder)
            continue;
        if (r.level == kTypeLevelExtension)
            Check(IsTypeCategoryId(r.parentId) && typeIds.contains(r.parentId));
        Check(r.caption.size() <= 255);
        typeIds.insert(r.id);
    }
    QSet<FoundEntry *> listed;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        Check(!e->name || GetEntryNameLength(e->name) == int(std::char_traits<char16_t>::length(e->name)));
        listed.insert(e);
    }
    // Loaded entries that were not filed keep their stored view fields; the
    // filed ones are in the list, marked, under a folder id that has a name.
    gApp.TypeFiledFiles.forEachFiled([&](quint32 key, FoundEntry *e) {
        if (!e || e->typeState != kTypeLevelFile || e->typeParentId != key)
            return;
        Check(key != 0 && listed.contains(e));
        Check(!GetFileTypeName(key).isEmpty());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(Quiet), true);
    (void)quiet;
    if (size < 1)
        return 0;
    static FoundTreeFeed page;
    static ExtensionFolderList folders;
    ClearFoundModel();
    ClearFileTypeView(page);
    ResetFileTypeIds(page);
    folders.Clear();
    page.Reset();
    const quint8 kind = kKinds[data[0] % 8];
    gApp.ScanCategoryFlags = {quint8(data[0] & 0x10 ? 0 : 1), 0, 0, 0, 0, quint8(data[0] >> 5 & 1), 0, 0};
    gApp.SelectedExtList = {"JPG", "PNG", "MP4"};

    // A loaded scan: every file goes through the reader's filing.
    SetLoadFileTypeFiler(kind, page, folders);
    gApp.ScanInfoLoadActive = 1;
    size_t offset = 1;
    LoadedFoundEntry loaded;
    int records = 0;
    while (records < 2048 && ReadFoundEntryRecord(data, size, offset, loaded) == RecordReadStatus::Ok) {
        ++records;
        FoundEntry e = loaded.entry;
        e.forks = loaded.forks.release();
        e.extent = loaded.extent.release();
        if (!gApp.FoundListHead) {
            if (IsFolderEntry(e))
                CreateRootEntryNamed(kind, QStringLiteral("root"));
        } else if (IsFolderEntry(e) || e.attributes != 0) {
            InsertFoundEntry(page, e, loaded.name, kind);
        }
        delete e.forks;
        delete e.extent;
    }
    gApp.ScanInfoLoadActive = 0;
    gApp.LoadFileTypeFilers[kind] = nullptr;
    CheckView(page);

    // An optical disc: the drive record and node calls from the same bytes.
    ClearFoundModel();
    ClearFileTypeView(page);
    page.Reset();
    OpticalDriveRecord drive;
    if (size >= 2) {
        drive.DiscStatus = data[0];
        drive.NoMedia = data[1] & 1;
        const size_t units = qMin<size_t>((size - 2) / 2, 600);
        for (size_t i = 0; i < units; ++i)
            drive.VolumeLabel.append(QChar(ushort(data[2 + 2 * i] | data[3 + 2 * i] << 8)));
        drive.DeviceName = drive.VolumeLabel.left(8);
    }
    gApp.ScannedOpticalDrive = &drive;
    Check(DiscCaption(&drive).size() <= 255);
    CreateDiscRootItem(page);
    for (size_t at = 1; at + 16 <= size && at < 16 * 512; at += 16) {
        const uint8_t *c = data + at;
        FoundEntry e{};
        e.attributes = c[1];
        e.detailFlags = c[2];
        e.entryFlags = c[3];
        std::memcpy(&e.id, c + 4, 4);
        std::memcpy(&e.parentId, c + 8, 4);
        e.size = c[12];
        const char16_t name[] = {char16_t(c[13] | c[14] << 8), u'.', char16_t(c[15]), 0};
        switch (c[0] % 4) {
        case 0: AddDiscTrackItem(page, e, kDiscNodeSession, c[13], {}); break;
        case 1: AddDiscTrackItem(page, e, c[0] & 0x80 ? kDiscNodeFileSystem : kDiscNodeTrack, c[13], name); break;
        case 2: AddDiscSessionItem(page, e, name); break;
        case 3: AddAudioTrackItem(page, c[1] & 1); break;
        }
    }
    AddAudioTrackItem(page, true);
    CheckView(page);
    gApp.ScannedOpticalDrive = nullptr;
    return 0;
}
