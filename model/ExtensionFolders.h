// The extension folders of the File Type view that one filing owner (a
// reader for its own scans, the result page for optical discs) has made in
// the current scan: a list in order of creation and a hash from folder text
// to record.
#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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
    ExtensionFolderList() { NoteChange(); }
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
    // Grows whenever any list is made or emptied (a list is emptied when it
    // goes): what was taken from a list (a Known) holds while it stays the
    // same.
    static quint64 ChangeCount();

    // Before each filing, with GlobalApp::TypeViewGeneration: the folders of
    // a list made before the model or the view was last emptied are gone
    // with it, so such a list starts again empty.
    void StartFiling(quint32 generation)
    {
        if (generation != m_generation) {
            Clear();
            m_generation = generation;
        }
    }

    // What filing a file of one extension, as its name writes it (trimmed,
    // before it is upper-cased), came to: the id its file is indexed under
    // and the folder that took it. The next file of that extension is then
    // filed without making a text or looking up a table. `context` is the
    // translation context the folder text was made with.
    struct Known
    {
        std::u16string written;
        quint32 extensionId = 0;
        ExtensionFolderRecord *record = nullptr;
        std::string context;
        const char *contextNoted = nullptr; // the context as it was passed
    };
    // Null when the extension was not noted under that context.
    const Known *FindKnown(std::u16string_view written, const char *context);
    // Notes a filing; at most kMostKnown extensions are kept (the rest are
    // filed the long way). The note, or null when none was kept.
    const Known *NoteKnown(std::u16string_view written, quint32 extensionId, ExtensionFolderRecord *record,
                           const char *context);
    static constexpr size_t kMostKnown = 4096;

private:
    static void NoteChange();

    ExtensionFolderRecord *m_head = nullptr;
    ExtensionFolderRecord *m_tail = nullptr;
    QHash<QString, ExtensionFolderRecord *> m_byText;
    // The keys are views of their Known's `written`.
    std::unordered_map<std::u16string_view, std::unique_ptr<Known>> m_known;
    quint32 m_generation = 0;
    // The one found last: the files of a folder often share an extension.
    const Known *m_lastKnown = nullptr;
};
