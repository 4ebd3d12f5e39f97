// Ids of the fixed folders that readers make for what has no parent of its
// own; the same in every reader's tree.
#pragma once

#include <QtGlobal>

constexpr quint32 kLostFoldersId = 0x7FFFFFFFu;     // "Lost Folders"
constexpr quint32 kNtfsFoldersId = 0xFFFFFEu;       // "NTFS Folders"
constexpr quint32 kFatRemnantFoldersId = 0xFFFFFCu; // FAT remnants found inside another file system
