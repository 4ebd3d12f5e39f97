// The preview extractors of camera RAW and TIFF files over an open device,
// one per format; jpg_repair::Extract<Suffix>Preview opens the file and runs
// its extractor. Each saves the JPEG pictures embedded in the file into
// RepairState::WorkFolder and lists their names in RepairState::OutputNames.
#pragma once

#include "photo_repair/raw_previews/RawPreviewFile.h"

class jpg_repair;

namespace raw_previews {

using DeviceExtractor = void (*)(jpg_repair &engine, RawPreviewFile &file);

// Opens path for reading and runs extract over it; nothing when it cannot be
// opened, is not a regular file, or is 4 GiB or larger.
void ExtractFromPath(jpg_repair &engine, const QString &path, DeviceExtractor extract);

// Previews named by the TIFF directories (SonyPreviews.cpp).
void ExtractArw(jpg_repair &engine, RawPreviewFile &file);
void ExtractSr2(jpg_repair &engine, RawPreviewFile &file);
void ExtractSrf(jpg_repair &engine, RawPreviewFile &file);

// Previews of the maker note and of Photoshop resources (MakerNotePreviews.cpp).
void ExtractPef(jpg_repair &engine, RawPreviewFile &file);
void ExtractErf(jpg_repair &engine, RawPreviewFile &file);
void ExtractTiff(jpg_repair &engine, RawPreviewFile &file);

// Previews found as a pair of streams (StreamSearchPreviews.cpp).
void ExtractSrw(jpg_repair &engine, RawPreviewFile &file);
void ExtractRaw(jpg_repair &engine, RawPreviewFile &file);

// A located preview and the JPEG that follows it (FollowOnPreviews.cpp).
void ExtractNef(jpg_repair &engine, RawPreviewFile &file);
void ExtractNrw(jpg_repair &engine, RawPreviewFile &file);
void ExtractCr2(jpg_repair &engine, RawPreviewFile &file);
void ExtractOrf(jpg_repair &engine, RawPreviewFile &file);
void ExtractRw2(jpg_repair &engine, RawPreviewFile &file);
void ExtractDng(jpg_repair &engine, RawPreviewFile &file); // DngPreview.cpp

// CR3's boxes (Cr3Preview.cpp); CRW's CIFF heap, MRW's maker note, RAF's
// header and Exif thumbnail, BAY's IFD1 (CrwMrwRafBayPreviews.cpp). The BAY
// extractor leaves the byte order it found in engine.BigEndian.
void ExtractCr3(jpg_repair &engine, RawPreviewFile &file);
void ExtractCrw(jpg_repair &engine, RawPreviewFile &file);
void ExtractMrw(jpg_repair &engine, RawPreviewFile &file);
void ExtractRaf(jpg_repair &engine, RawPreviewFile &file);
void ExtractBay(jpg_repair &engine, RawPreviewFile &file);

// Shared by NEF ... DNG and RAF: the SOI tests of both candidates, the collecting search
// `fallback` when both are empty, then "_1" and "_2" written.
void FinishTwoPreviews(RawPreviewFile &file, Candidate &first, Candidate &second, const CollectingSearch &fallback,
                       bool zeroMayPass);
// The preview named by a Nikon-style directory whose offsets count from
// base: 0x0011 at base + 8 names the preview directory (base + its value),
// whose 0x0201 / 0x0202 pair gives preview (offset + base). True when a
// 0x0201 entry was met.
bool NikonPreviewCandidate(RawPreviewFile &file, quint64 base, Candidate &preview, UnpairedOffset unpaired);

} // namespace raw_previews
