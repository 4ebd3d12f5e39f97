// What the user asked to scan: the source, its file system, the road (quick,
// deep or signature) and, for a location scan, the place and its folder.
// Made where the choice is taken and handed to the result page and its
// reader; the global mode flags the readers and the scan information still
// read are written from it in one place (WriteModeFlags).
#pragma once

#include <QString>
#include <QtGlobal>

struct Drive;

struct ScanRequest
{
    enum class Mode : quint8 {
        Quick,     // the file system's quick scan
        Deep,      // its deep scan
        Signature, // the signature scan of a whole disk, disk image or lost drive
    };

    const Drive *Source = nullptr; // the chosen drive, as the drive list holds it
    quint8 FileSysKind = 0;        // the effective FileSysKind of Source
    Mode ScanMode = Mode::Quick;
    quint8 LocationKind = 0; // 0 none, else a location scan (1 Documents, 2 Desktop, 3 a folder)
    QString LocationFolder;  // the chosen folder of a location scan of kind 3

    // The current selection (gApp's chosen drive and location) scanned in
    // `mode`.
    static ScanRequest ForSelection(Mode mode);

    bool Deep() const { return ScanMode != Mode::Quick; }
    // The mode byte a reader thread takes (0 quick, 1 deep).
    quint8 ReaderMode() const { return Deep() ? 1 : 0; }
    // Sets gApp's QuickScanFlag and DeepScanFlag to this request's mode.
    void WriteModeFlags() const { WriteModeFlags(ScanMode); }
    // The same for a scan that changes its mode on the way (a reader's
    // quick scan that goes on as its deep scan).
    static void WriteModeFlags(Mode mode);

    // The mode's byte in a scan-information header, from the flags: 1
    // quick, 2 deep, 0 when neither is set (a scan loaded from a file whose
    // byte said neither is saved again with 0).
    static quint8 HeaderModeByte();
    // The flags of a loaded scan from its header's byte: 1 quick, 2 deep,
    // any other value neither.
    static void TakeHeaderModeByte(quint8 mode);
};
