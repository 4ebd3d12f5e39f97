// The extension folders of the File Type view that one filing owner (a
// reader for its own scans, the result page for optical discs) has made in
// the current scan: a list in order of creation and a hash from folder text
// to record.
#pragma once

#include <QHash>
#include <QString>

struct ExtensionFolderRecord
{
    ExtensionFolderRecord *next = nullptr; // owned by the list
    quint32 extensionFolderId = 0;
    quint32 count = 0;      // files filed after the one that made the folder
    quint32 categoryId = 0;
    quint32 nameBytes = 0;  // bytes of `name` without the terminator
    char16_t *name = nullptr; // zero-terminated copy of the folder text, owned
    quint8 fsKind = 0;      // FoundFsKind of the first file
};

class ExtensionFolderList
{
public:
    ExtensionFolderList() = default;
    ~ExtensionFolderList() { Clear(); }
    ExtensionFolderList(const ExtensionFolderList &) = delete;
    ExtensionFolderList &operator=(const ExtensionFolderList &) = delete;

    ExtensionFolderRecord *Find(const QString &folderText) const { return m_byText.value(folderText); }
    // Appends a record (count 0) under the folder text; null when out of memory.
    ExtensionFolderRecord *Add(const QString &folderText, quint32 extensionFolderId, quint32 categoryId,
                               quint8 fsKind);
    // Frees every record with its name and empties the hash.
    void Clear();

    ExtensionFolderRecord *Head() const { return m_head; }
    int Size() const { return m_byText.size(); }

private:
    ExtensionFolderRecord *m_head = nullptr;
    ExtensionFolderRecord *m_tail = nullptr;
    QHash<QString, ExtensionFolderRecord *> m_byText;
};
