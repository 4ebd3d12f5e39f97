#include "model/ExtensionFolders.h"

#include <cstring>
#include <new>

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
}
