// The File Type view of a scan: every found file filed under one of eight
// category folders and, inside it, under the folder of its upper-cased
// extension (or "NO EXTENSION FILES"). The folders are found entries of the
// program-wide list with ids far above those of real entries; the items of
// the view's tree are requested from the GUI thread through the page's
// FoundTreeFeed in the order the filing makes them.
#pragma once

#include "model/ExtensionFolders.h"
#include "model/FoundEntry.h"
#include "model/FoundTreeFeed.h"

#include <QList>
#include <QString>

#include <string_view>
#include <vector>

// Kind codes of the filing members: the reader's ScanRootKind, and 4 for
// optical discs (which have no ScanRootKind of their own).
constexpr quint8 kTypeKindOpticalDisc = 4;

// Level of an entry in the view (FoundEntry::typeState).
constexpr quint8 kTypeLevelCategory = 1;
constexpr quint8 kTypeLevelExtension = 2;
constexpr quint8 kTypeLevelFile = 3;

// Id of the view's top item for a kind code (0 for an unknown code).
quint32 TypeViewRootId(quint8 kindCode);

// The scan lists only chosen categories: the first of the eight
// GlobalApp::ScanCategoryFlags (everything) is clear and one of the second
// and the fifth to eighth is 1.
bool IsScanLimitedByCategory();

// A reader's own test of a name against the selected extensions.
using TypeNameFilter = bool (*)(std::u16string_view name);

// Files one found entry (already in the found list) in the File Type view:
// the steps every GroupNoExtensionFiles member shares. `folders` are the
// owner's extension folders; `kindCode` picks the view root and the top
// item's creator (the optical disc's for kTypeKindOpticalDisc, the readers'
// CreateFileTypeTreeRoot otherwise); `selected` is the category filter of a
// limited scan (null: IsKnownDocumentExtension); `context` the translation
// context of "NO EXTENSION FILES". False when the entry was not filed.
// Takes the model mutex (unless a FilingWithModelHeld of this thread is
// alive); the Locked form is for callers that hold it.
bool FileEntryByType(FoundTreeFeed &page, ExtensionFolderList &folders, FoundEntry *entry,
                     quint8 kindCode, TypeNameFilter selected = nullptr,
                     const char *context = "ScanResultPageWdgt");
bool FileEntryByTypeLocked(FoundTreeFeed &page, ExtensionFolderList &folders, FoundEntry *entry,
                           quint8 kindCode, TypeNameFilter selected = nullptr,
                           const char *context = "ScanResultPageWdgt");

// The extension a file is filed by, as its name writes it: what follows the
// last dot of the name without the white space at either end, itself
// trimmed; empty without a dot. It depends on the units alone: any thread.
std::u16string_view WrittenExtensionOfName(std::u16string_view name);

// For a load, which numbers the written extensions of its files (1 to
// kMost - 1; 0 for none) on its reading thread while their names are in
// that thread's cache: what the filing of a number's file came to, so that
// the next files of that number are filed without their names being read
// or looked up and without a call of the filer (FileByNumberLocked). Only
// for the thread that files.
class NumberedExtensions
{
public:
    static constexpr quint16 kMost = 4096;

    struct Filing
    {
        const void *filer = nullptr;   // the filer the file was filed by
        const char *context = nullptr; // the context it was filed under
        quint64 listsChanged = 0;      // ExtensionFolderList::ChangeCount() then
        quint32 generation = 0;        // GlobalApp::TypeViewGeneration then
        const ExtensionFolderList::Known *known = nullptr;
    };
    Filing *At(quint16 number) { return number > 0 && number < kMost ? &m_filings[number] : nullptr; }

private:
    std::vector<Filing> m_filings = std::vector<Filing>(kMost);
};

// While one is alive, FileEntryByTypeLocked on this thread notes what the
// filing of `entry` (that one alone) comes to under `number` of `numbers`:
// the caller files it through `filer`.
class FilingByNumber
{
public:
    FilingByNumber(NumberedExtensions &numbers, const FoundEntry *entry, quint16 number, const void *filer);
    ~FilingByNumber();
    FilingByNumber(const FilingByNumber &) = delete;
    FilingByNumber &operator=(const FilingByNumber &) = delete;

    // The scope of this thread for `entry`; null when none.
    static FilingByNumber *For(const FoundEntry *entry);
    NumberedExtensions::Filing *filing() const { return m_filing; }
    const void *filer() const { return m_filer; }

private:
    NumberedExtensions::Filing *m_filing;
    const FoundEntry *m_entry;
    const void *m_filer;
    FilingByNumber *m_before;
};

// Files `entry` where the last noted filing of `number` put its file, if
// that still holds: the filer is the same, no list of extension folders was
// made or emptied since, nor the view (its generation and its top item),
// the load files every category, and the note is still under the context
// it was made with. False, with nothing done, otherwise: the caller then
// calls the filer under a FilingByNumber. For a load alone, whose filer
// does nothing more for a file of an extension filed before than filing it
// (GlobalApp::LoadFileTypeFilers).
bool FileByNumberLocked(NumberedExtensions &numbers, quint16 number, FoundEntry *entry, const void *filer);

// While one is alive, FileEntryByType on this thread files without taking
// the model mutex: its caller holds it over a stretch of filings, as the
// load does for each batch of loaded files, rather than each filing taking
// it (each taking waits for every store before it). What a reader does
// after filing a file runs under the mutex too then: it must not take the
// mutex itself (during a load that is at most a queued signal; a load never
// hashes while it files).
class FilingWithModelHeld
{
public:
    FilingWithModelHeld();
    ~FilingWithModelHeld();
    FilingWithModelHeld(const FilingWithModelHeld &) = delete;
    FilingWithModelHeld &operator=(const FilingWithModelHeld &) = delete;
    static bool Here();

private:
    bool m_before;
};

// The optical-disc member: files an entry with the page's disc folders and
// kind code 4 (folders too: the filing does not look at the folder bit).
bool GroupNoExtensionFiles(FoundTreeFeed &page, FoundEntry *entry);

// Adds an extension folder: a copy of the prepared 128-byte `entry` (folder
// bit required, its typeParentId the category) named by the zero-terminated
// `name` buffer, under its category folder, which is made on first use.
// A typeParentId that is no category id files the folder under "Others".
// Returns the list copy (null when ignored or out of memory).
FoundEntry *AddTypeTreeFolderEntry(FoundTreeFeed &page, const FoundEntry &entry, std::u16string_view name,
                                   quint8 kindCode);
// Creates one category folder (entry and item) under the view root of
// `kindCode`; `kindValue` becomes its fsKind. No counter changes.
FoundEntry *AddTypeCategoryFolder(FoundTreeFeed &page, quint8 kindValue, quint32 categoryId,
                                  quint8 kindCode);
// The optical disc's top item of the File Type tree (the first entry of the
// found list is renamed after the disc and becomes the view root).
FoundTreeNode *CreateDiscTypeTreeRoot(FoundTreeFeed &page);

// Sets GlobalApp::LoadFileTypeFilers[kind] so that entries of a loaded scan
// of that ScanRootKind are filed with `folders` (both must outlive the slot).
void SetLoadFileTypeFiler(quint8 kind, FoundTreeFeed &page, ExtensionFolderList &folders);

// The files filed under the extension folder `folderId`, newest first: the
// entries the filing put into GlobalApp::TypeFiledFiles under the folder's
// id (their typeParentId the folder, their typeState kTypeLevelFile). The
// caller holds the model mutex.
QList<FoundEntry *> TypeFolderFiles(quint32 folderId);

// The view's part of the page's reset before a scan: run-time ids start again.
void ResetFileTypeIds(FoundTreeFeed &page);
// The view's part of the page's clean-up: the disc folder records, the
// run-time ids, the view's indexes and GlobalApp::TypeTreeRootCreated.
void ClearFileTypeView(FoundTreeFeed &page);

// The scan-information writer stores every file, and a folder only when
// it is no folder of the File Type view (typeParentId 0).
bool IsStoredInScanInfo(const FoundEntry &entry);
