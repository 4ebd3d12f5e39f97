// Loads arbitrary bytes as the found entries of a scan-information file, the
// way the loader does: read each stored record, count it, make the root of
// the first folder, and insert every other entry into the model.
//
// Input: one byte choosing the ScanRootKind, then stored records.
#include "core/GlobalApp.h"
#include "model/FoundEntryRecord.h"
#include "model/FoundModel.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(Quiet), true);
    (void)quiet;
    if (size < 1)
        return 0;
    static FoundTreeFeed feed;
    ClearFoundModel();
    feed.Reset();
    gApp.ScanInfoLoadActive = 1;
    gApp.Product = (data[0] & 0x80) ? ProductPhotoRecovery : ProductDataRecovery;
    const quint8 kind = kKinds[data[0] % 8];
    int filed = 0;
    gApp.LoadFileTypeFilers[kind] = [&filed](FoundEntry *e) {
        Check(e && e->fsKind <= kLastKnownFsKind && !IsFolderEntry(*e));
        ++filed;
    };

    size_t offset = 1;
    LoadedFoundEntry loaded;
    int records = 0;
    while (records < 4096 && ReadFoundEntryRecord(data, size, offset, loaded) == RecordReadStatus::Ok) {
        ++records;
        Check(offset <= size);
        // The stored fields come back unchanged.
        quint8 again[kFoundEntryBytes];
        EncodeFoundEntry(loaded.entry, again);
        const FoundEntry back = DecodeFoundEntry(again);
        Check(std::memcmp(reinterpret_cast<const quint8 *>(&back) + 16,
                          reinterpret_cast<const quint8 *>(&loaded.entry) + 16, 24) == 0);

        FoundEntry e = loaded.entry;
        e.forks = loaded.forks.release();
        e.extent = loaded.extent.release();
        const bool folder = IsFolderEntry(e);
        ++gApp.FoundEntryCount;
        if (folder) {
            ++gApp.FoundFolderCount;
        } else {
            ++gApp.FoundFileCount;
            gApp.FoundTotalBytes += e.size;
        }
        if (!folder && e.attributes == 0) {
            // skipped, as the loader does
        } else if (!gApp.FoundListHead) {
            if (folder) {
                CreateRootEntryNamed(kind, QStringLiteral("root"));
                CreateRootFolderTreeItem(feed);
            }
        } else {
            InsertFoundEntry(feed, e, loaded.name, kind);
        }
        delete e.forks;
        delete e.extent;
    }

    // Every record has a terminated name of at most 255 units; items come
    // after their parents.
    QSet<FoundTreeNode *> made;
    for (const TreeItemRequest &r : feed.TakeAll()) {
        if (r.kind == TreeItemRequest::RootItem)
            made.insert(r.node);
        else if (r.kind == TreeItemRequest::FolderItem || r.kind == TreeItemRequest::CategoryFolder) {
            Check(made.contains(r.parent));
            Check(!made.contains(r.node));
            made.insert(r.node);
        }
    }
    int listed = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        Check(e->name && GetEntryNameLength(e->name) == int(std::char_traits<char16_t>::length(e->name)));
        Check(!e->treeItem || made.contains(e->treeItem) || e == gApp.FoundListHead);
        Check(gApp.FoundIdIndex.contains(e->id) || e == gApp.FoundListHead);
        ++listed;
    }
    Check(listed <= records + 10);
    gApp.LoadFileTypeFilers[kind] = nullptr;
    gApp.ScanInfoLoadActive = 0;
    return 0;
}
