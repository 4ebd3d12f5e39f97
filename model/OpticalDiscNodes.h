// The tree of an optical disc as the optical reader builds it: the disc
// root, its sessions, tracks and file-system nodes (ISO 9660, Joliet, UDF,
// HFS, boot image), then folders, files and audio tracks. Ids come from
// fixed ranges, and the icons follow from them:
//   1 disc root, 2..99 sessions, 101..199 tracks, 201..499 file-system
//   nodes, 500 and above folders, files and audio tracks (numbered by the
//   reader from 501).
// Records are made in the optical scan thread under the model mutex; items
// are requested from the GUI thread through the page's FoundTreeFeed.
#pragma once

#include "disk/OpticalDriveInfo.h"
#include "model/FoundEntry.h"
#include "model/FoundTreeFeed.h"

#include <QString>

#include <string_view>

// Node kinds that the optical reader passes to AddDiscTrackItem.
constexpr quint8 kDiscNodeSession = 1;
constexpr quint8 kDiscNodeTrack = 101;
constexpr quint8 kDiscNodeFileSystem = 201;

// OpticalNodeKind: low four bits of FoundEntry::detailFlags of disc nodes.
enum OpticalNodeKind : quint8 {
    OpticalBoot = 0,
    OpticalIso9660 = 1,
    OpticalJoliet = 2,
    OpticalUdf = 3,
    OpticalRockRidgeOrLostIso = 4, // Rock Ridge volume nodes, lost ISO 9660 folders
    OpticalHfsOrLostJoliet = 5,    // HFS entries, lost Joliet folders
};
inline quint8 OpticalNodeKindOf(const FoundEntry &e) { return e.detailFlags & 0x0F; }

// Attribute bits of audio tracks.
constexpr quint8 kAttrAudioTrack = 0x40;
constexpr quint8 kAttrAudioTrackAlt = 0x80;

// "sr0 Drive-BACKUP": the drive's name, " Drive", then "-" and the trimmed
// volume label, or "-Blank Media" when the disc is empty or its disc
// information could not be read. At most 255 units. Empty without a record.
QString DiscCaption(const OpticalDriveRecord *drive);

// Resource path of a disc node's icon by its id range (empty: no icon).
QString OpticalNodeIcon(const FoundEntry &entry);

// The disc root (id 1): resets the node counters, starts the found list
// with it and requests its top-level item (GlobalApp::CurrentDiscItem).
FoundEntry *CreateDiscRootItem(FoundTreeFeed &page);

// A session (node kind 1, id 2 up, parent 1), track (101: ids from 101,
// parent the latest session) or file-system node (201: ids from 201, parent
// the latest track, captioned `name`); other kinds keep the record's ids.
// The record gets its item only when it is a folder whose parent has one.
FoundEntry *AddDiscTrackItem(FoundTreeFeed &page, FoundEntry &record, quint8 nodeKind, quint8 number,
                             std::u16string_view name);

// Any other entry of the disc (folder, file, audio track) under its
// parentId, then filed in the File Type view. A file outside the chosen
// categories is left out and taken off the file count and total size.
// On return record.prev is the added record (null when left out).
FoundEntry *AddDiscSessionItem(FoundTreeFeed &page, FoundEntry &record, std::u16string_view name);

// After the search for a lost HFS disc: places its entries (kind 5) that
// have no item yet; with `repair`, entries whose parent is missing are
// moved under the latest file-system node first.
void AddAudioTrackItem(FoundTreeFeed &page, bool repair);
