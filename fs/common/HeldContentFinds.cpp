#include "fs/common/HeldContentFinds.h"

#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "model/FoundEntry.h"

#include <QHash>
#include <QMutexLocker>
#include <QSet>

#include <cstring>
#include <new>

void HeldContentFinds::Hold(const RawFileItem &item)
{
    Held held;
    held.item = item;
    if (item.displayName) {
        int length = 0;
        while (length < 255 && item.displayName[length])
            ++length;
        held.name = QString::fromUtf16(item.displayName, length);
        held.named = true;
    }
    held.item.displayName = nullptr;
    m_held.push_back(std::move(held));
}

quint64 HeldContentFinds::Release(FileSystemReader &reader, quint8 fsKind,
                                  const std::function<void(const RawFileItem &)> &file)
{
    std::vector<Held> held;
    held.swap(m_held);
    if (held.empty())
        return 0;

    // Where each find's data starts, as its saver would read it.
    std::vector<qint64> starts;
    starts.reserve(held.size());
    QSet<qint64> wanted;
    for (const Held &h : held) {
        FoundEntryExtent extent{};
        const FoundEntry t = RawFileItemEntry(h.item, 0, 0, fsKind, extent);
        const qint64 start = reader.FirstDataByte(t);
        starts.push_back(start);
        if (start >= 0)
            wanted.insert(start);
    }

    // The files listed by name meanwhile: every file entry of the found
    // list (the content finds are all still held here), the first of them
    // for each first byte.
    QHash<qint64, FoundEntry *> taken;
    if (!wanted.isEmpty()) {
        std::vector<FoundEntry *> listed;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            for (auto it = gApp.FoundIdIndex.constBegin(); it != gApp.FoundIdIndex.constEnd(); ++it) {
                FoundEntry *e = it.value();
                if (e && !IsFolderEntry(*e) && e->size > 0)
                    listed.push_back(e);
            }
        }
        for (FoundEntry *e : listed) {
            const qint64 start = reader.FirstDataByte(*e);
            if (start >= 0 && wanted.contains(start) && !taken.contains(start))
                taken.insert(start, e);
        }
    }

    quint64 left = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        if (starts[i] >= 0 && taken.contains(starts[i])) {
            // The pictures a photo's content showed inside it (previews at
            // offsets from its first byte) go to the file listed by name,
            // which starts there too, when its listing found none.
            const RawFileItem &item = held[i].item;
            FoundEntry *named = taken.value(starts[i]);
            if ((item.extent[0] || item.extent[2]) && !named->extent && named->extentKind == 0) {
                if (auto *pictures = new (std::nothrow) FoundEntryExtent{}) {
                    std::memcpy(pictures->values, item.extent, sizeof pictures->values);
                    QMutexLocker lock(&gApp.FoundModelMutex);
                    named->extent = pictures;
                    named->extentKind = kExtentKindBlock;
                }
            }
            ++left;
            continue;
        }
        RawFileItem item = held[i].item;
        if (held[i].named)
            item.displayName = reinterpret_cast<const char16_t *>(held[i].name.utf16());
        file(item);
    }
    return left;
}
