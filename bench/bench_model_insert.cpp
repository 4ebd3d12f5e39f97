// Throughput and memory of the scan result model: a scan that adds
// 2,000,000 entries (100,000 folders, 19 files each) through AddFolderEntry
// and InsertFoundEntry, first without tree items (no root item), then with
// every folder's item requested (the requests are drained and dropped, as a
// GUI thread would take them); then the same without items, the files filed
// as a reader files its own (FileFoundRecord, settled under their folder).
//
// Then the File Type filing: 1,000,000 files with 500 distinct extensions
// (fixed and run-time ids), filed one by one after they were added; the
// few folder item requests are taken and dropped.
//
// Usage: bench_model_insert [entries [filings]]   (default 2000000 1000000)
#include "core/GlobalApp.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Result
{
    double seconds;
    double bytesPerEntry;
};

// Heap in use, with the chunks of the model's pool (its records and names).
size_t HeapInUse()
{
    return mallinfo2().uordblks + gApp.FoundPool.ChunkBytes();
}

Result Run(quint32 entries, bool withItems, bool readerFiles = false)
{
    ClearFoundModel();
    FoundTreeFeed feed;
    malloc_trim(0);
    const size_t before = HeapInUse();
    const auto start = std::chrono::steady_clock::now();

    if (withItems)
        CreateRootEntryAndItem(feed, RootKindNtfs);
    else
        CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Disk"));

    const quint32 folders = entries / 20;
    quint32 nextId = 16;
    std::u16string name;
    for (quint32 f = 0; f < folders; ++f) {
        FoundEntry folder{};
        folder.id = nextId++;
        // A tree of depth ~log: each folder under an earlier one.
        folder.parentId = f == 0 ? 5 : 16 + (f * 7919u) % f;
        folder.fsKind = FsNtfs;
        folder.attributes = kAttrFolder;
        folder.location = folder.id;
        AddFolderEntry(feed, folder, QStringLiteral("Folder %1").arg(f));
        for (int i = 0; i < 19; ++i) {
            FoundEntry file{};
            file.id = nextId++;
            file.parentId = folder.id;
            file.fsKind = FsNtfs;
            file.attributes = kAttrFile;
            file.size = 4096 + i;
            file.location = file.id;
            name = u"IMG_";
            for (char c : std::to_string(file.id))
                name += char16_t(c);
            name += u".JPG";
            if (readerFiles) {
                FoundFileDraft draft(file);
                FileFoundRecord(draft, name, [](FoundEntry &f) { f.parentAttached = 1; });
            } else {
                InsertFoundEntry(feed, file, name, RootKindNtfs);
            }
        }
        if (withItems && (f & 1023) == 0)
            feed.TakeAll();
    }
    feed.TakeAll();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double bytes = double(HeapInUse() - before) / double(entries);
    return {seconds, bytes};
}

double RunFiling(quint32 files)
{
    ClearFoundModel();
    FoundTreeFeed feed;
    ExtensionFolderList folders;
    ResetFileTypeIds(feed);
    gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
    CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Disk"));

    // 250 fixed extensions and 250 that get run-time ids.
    std::vector<std::u16string> extensions;
    const auto fixed = FixedExtensionIds();
    for (int i = 0; i < 250; ++i)
        extensions.push_back(fixed.at(i).first.toLower().toStdU16String());
    for (int i = 0; i < 250; ++i)
        extensions.push_back(QStringLiteral("x%1").arg(i).toStdU16String());

    std::vector<FoundEntry *> added;
    added.reserve(files);
    std::u16string name;
    for (quint32 i = 0; i < files; ++i) {
        FoundEntry file{};
        file.id = 16 + i;
        file.parentId = 5;
        file.fsKind = FsNtfs;
        file.attributes = kAttrFile;
        name = u"File_";
        for (char c : std::to_string(i))
            name += char16_t(c);
        name += u'.';
        name += extensions[(i * 2654435761u) % extensions.size()];
        added.push_back(InsertFoundEntry(feed, file, name, RootKindNtfs));
    }
    const auto start = std::chrono::steady_clock::now();
    for (FoundEntry *e : added)
        FileEntryByType(feed, folders, e, RootKindNtfs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    feed.TakeAll();
    if (folders.Size() != 500)
        std::printf("unexpected: %d extension folders\n", folders.Size());
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const quint32 entries = argc > 1 ? quint32(std::strtoul(argv[1], nullptr, 10)) : 2000000u;
    const Result plain = Run(entries, false);
    std::printf("model insert, no items:   %u entries in %.3f s = %.0f entries/s, %.0f bytes/entry\n",
                entries, plain.seconds, entries / plain.seconds, plain.bytesPerEntry);
    const Result items = Run(entries, true);
    std::printf("model insert, with items: %u entries in %.3f s = %.0f entries/s, %.0f bytes/entry\n",
                entries, items.seconds, entries / items.seconds, items.bytesPerEntry);
    const Result reader = Run(entries, false, true);
    std::printf("model insert, no items, files filed by a reader: %u entries in %.3f s = %.0f entries/s, "
                "%.0f bytes/entry\n",
                entries, reader.seconds, entries / reader.seconds, reader.bytesPerEntry);
    const quint32 filings = argc > 2 ? quint32(std::strtoul(argv[2], nullptr, 10)) : 1000000u;
    const double filing = RunFiling(filings);
    std::printf("File Type filing, no items: %u files, 500 extensions in %.3f s = %.0f filings/s\n", filings,
                filing, filings / filing);
    ClearFoundModel();
    return 0;
}
