#include "model/ExtensionFolders.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<quint64> gListChanges{0};
} // namespace

void ExtensionFolderList::NoteChange()
{
    gListChanges.fetch_add(1, std::memory_order_relaxed);
}

quint64 ExtensionFolderList::ChangeCount()
{
    return gListChanges.load(std::memory_order_relaxed);
}

ExtensionFolderRecord *ExtensionFolderList::Add(const QString &folderText, quint32 extensionFolderId,
                                                quint32 categoryId, quint8 fsKind)
{
    auto *record = new (std::nothrow) ExtensionFolderRecord;
    if (!record)
        return nullptr;
    record->extensionFolderId = extensionFolderId;
    record->categoryId = categoryId;
    record->fsKind = fsKind;
    // The record is kept without a name when its copy cannot be made.
    const size_t units = size_t(folderText.size());
    if (auto *name = new (std::nothrow) char16_t[units + 1]) {
        if (units)
            std::memcpy(name, folderText.utf16(), units * sizeof(char16_t));
        name[units] = 0;
        record->name = name;
        record->nameBytes = quint32(units * sizeof(char16_t));
    }
    if (m_tail)
        m_tail->next = record;
    else
        m_head = record;
    m_tail = record;
    m_byText.insert(folderText, record);
    return record;
}

void ExtensionFolderList::Clear()
{
    while (m_head) {
        ExtensionFolderRecord *next = m_head->next;
        delete[] m_head->name;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
    m_byText.clear();
    m_known.clear();
    m_lastKnown = nullptr;
    NoteChange();
}

namespace {

bool SameContext(const ExtensionFolderList::Known &known, const char *context)
{
    return known.contextNoted == context || known.context == (context ? context : "");
}

} // namespace

const ExtensionFolderList::Known *ExtensionFolderList::FindKnown(std::u16string_view written, const char *context)
{
    if (m_lastKnown && m_lastKnown->written == written && SameContext(*m_lastKnown, context))
        return m_lastKnown;
    const auto it = m_known.find(written);
    if (it == m_known.end() || !SameContext(*it->second, context))
        return nullptr;
    m_lastKnown = it->second.get();
    return m_lastKnown;
}

const ExtensionFolderList::Known *ExtensionFolderList::NoteKnown(std::u16string_view written, quint32 extensionId,
                                                                 ExtensionFolderRecord *record, const char *context)
{
    if (!record)
        return nullptr;
    try {
        const auto it = m_known.find(written);
        if (it != m_known.end()) {
            // Noted under another context: the newer filing counts.
            it->second->extensionId = extensionId;
            it->second->record = record;
            it->second->context = context ? context : "";
            it->second->contextNoted = context;
            return it->second.get();
        }
        if (m_known.size() >= kMostKnown)
            return nullptr;
        auto known = std::make_unique<Known>();
        known->written.assign(written.data(), written.size());
        known->extensionId = extensionId;
        known->record = record;
        known->context = context ? context : "";
        known->contextNoted = context;
        const std::u16string_view key(known->written);
        const Known *noted = known.get();
        m_known.emplace(key, std::move(known));
        return noted;
    } catch (const std::bad_alloc &) {
        // Not noted: the next file of it is filed the long way.
        return nullptr;
    }
}
