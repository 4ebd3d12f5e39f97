// The two lookups of the File Type view: the category folder and the
// extension folder of a file name. Extension folder ids are stored in found
// entries (the id of an extension folder, the typeParentId of a filed file)
// and turned back into text by GetFileTypeName, so the fixed ids are part of
// the scan-information format.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class FoundTreeFeed;

// Category folders of the File Type view.
constexpr quint32 kTypeCategoryPhotos = 0x800F3B09;
constexpr quint32 kTypeCategoryAudio = 0x800F3B0A;
constexpr quint32 kTypeCategoryVideo = 0x800F3B0B;
constexpr quint32 kTypeCategoryDocument = 0x800F3B0C;
constexpr quint32 kTypeCategoryText = 0x800F3B0D;
constexpr quint32 kTypeCategoryArchive = 0x800F3B0E;
constexpr quint32 kTypeCategoryApplication = 0x800F3B0F;
constexpr quint32 kTypeCategoryOthers = 0x800F3B10;

// The "NO EXTENSION FILES" folder.
constexpr quint32 kNoExtensionFolderId = 2147481094u;
// FoundTreeFeed::NextExtensionId after a reset; the first run-time id of a
// scan is one below it and later ones count down.
constexpr quint32 kRuntimeExtensionIdStart = 2100000000u;
// Number of extensions with a fixed folder id.
constexpr int kFixedExtensionCount = 303;

// The upper-cased extension of a name: the text after the last '.' of the
// trimmed name, trimmed again; empty when there is none.
QString FileTypeExtensionOf(const QString &name);

// Category folder id of a name; "Others" when it has no extension or the
// extension is in no category. Never 0.
quint32 GetFileTypeCategoryId(QString name);

// Extension folder id of a name: the fixed id of a known extension, the
// "NO EXTENSION FILES" id without one, else a run-time id that stays the
// same for that extension until GlobalApp::RuntimeExtensionIds is emptied.
// The file-system kind does not change the result. Never 0. Takes the
// model mutex; the Locked form is for callers that hold it.
quint32 GetFileTypeExtensionId(FoundTreeFeed &page, QString name, quint8 fsKind);
quint32 GetFileTypeExtensionIdLocked(FoundTreeFeed &page, const QString &name, quint8 fsKind);

// The same two lookups for an extension already derived by
// FileTypeExtensionOf (the filing derives it once for both).
quint32 FileTypeCategoryIdOfExtension(const QString &extension);
quint32 FileTypeExtensionIdOfExtensionLocked(FoundTreeFeed &page, const QString &extension);

// The extension text of a folder id: the key of a fixed id, the stored text
// of a run-time id (read under the model mutex), the translated
// "NO EXTENSION FILES" for kNoExtensionFolderId, the translated
// "OTHER FILES" for an id it cannot name.
QString GetFileTypeName(quint32 id);

// The fixed id of an upper-case key; 0 when the key has none.
quint32 FixedExtensionIdOf(const QString &key);
// Every key with a fixed id, in ascending id order.
QList<QPair<QString, quint32>> FixedExtensionIds();

// True for the eight category ids above.
bool IsTypeCategoryId(quint32 id);
// Translated caption of a category id (empty for any other id).
QString TypeCategoryCaption(quint32 categoryId);
