// The engines run without windows: a file-system reader's scan thread over
// an image file or device node, the saving run and the scan-information
// file, with the questions the pages would ask answered for the run
// (bad sectors and low memory: "continue"). Shared by the command-line
// program and the bench tools, so both take the same engine calls.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QCoreApplication;
class ThreadForSavingScanInfo;
struct Drive;
struct FoundEntry;

namespace platform {
class RawDevice;
}

namespace headless {

// Chosen categories (all, documents, emails, photos, videos, audio,
// comma-separated; empty: everything) into the scan's category flags and
// extension list; the reason when a name is unknown, else empty.
QString ApplyCategories(const QString &list);
// Hash algorithms (names or codes, comma-separated) into the hashing
// settings of the scan; a null list turns hashing off. The reason or empty.
QString ApplyHashing(const QString &list);

// The sector size a boot sector at the start of `image` declares through
// `declared`, when it is a power of two of 512 to 4096; else 512.
quint32 DeclaredSectorSize(const platform::RawDevice &image, quint32 (*declared)(const quint8 *boot));

// Stop, as the page's Stop button presses it, for the scan and the saving
// run. Safe from a signal handler.
void PressStop();
// Whether Stop was pressed; the time since then.
bool StopPressed();
qint64 MillisecondsSinceStop();
// Presses Stop `ms` after now (through the event loop).
void StopAfter(int ms);
// After a run that Stop met: how long it went on, on stderr after a "#".
void ReportStop(const char *run);

// Called in the main thread while a scan runs with the reader's progress
// (value of max); null: no report.
extern std::function<void(unsigned long value, unsigned long max)> gScanProgress;

// The password of an encrypted APFS volume, taken (and wiped) by its scan;
// set when the APFS volume could not be opened or unlocked.
extern QString gApfsPassword;
extern bool gApfsUnlockFailed;

// One reader as a headless run takes it: the drive the source becomes (a
// volume image, or a whole disk image for the signature scan), the volume's
// file-system codes, the sector size, the scan and what it found.
struct ReaderRoad
{
    const char *name; // ntfs, exfat, fat, hfs, btrfs, ext, apfs, aff4l, raw, iso (a disc in a DiscImageDrive)
    quint8 driveKind;
    quint8 fsCode;
    quint8 fileSysKind;
    bool deepOnly;
    bool location; // has a location scan
    quint32 (*declaredSectorSize)(const quint8 *boot);
    double (*scan)(QCoreApplication &app, bool deep); // seconds taken
    void (*describe)();                                // the reader's view on stderr
    quint32 (*rawDataFolder)(); // the folder of files found by their content
    quint64 (*rawStart)(const FoundEntry &e, quint32 sectorBytes);
};

// The road of --fs `name`; null when there is none.
const ReaderRoad *RoadNamed(const QString &name);
// The names of every road, in table order.
QStringList RoadNames();
// The road that reads a drive-list volume of file-system kind `fileSysKind`
// (classic HFS by the HFS road); null when no road reads that kind.
const ReaderRoad *RoadOfFileSystem(quint8 fileSysKind);
// The road that prints a scan loaded from `file`: by the file's kind and
// the loaded drive.
const ReaderRoad *RoadOfLoadedScan(const QString &file);

// The first APFS volume of the container image the drive list would offer,
// as the selected drive; null when the image holds none.
Drive *SelectApfsVolume(const QString &path, qint64 imageBytes);
// The image (or device node) as the drive list enters it: the whole of it
// is the volume (or the disk), and the drive is the selected one.
Drive *SelectImageDrive(const ReaderRoad &road, const QString &path, qint64 imageBytes, quint32 sectorSize);
// The drive a scan of `road` reads from the whole of `image` (at `path`):
// the first APFS volume of a container, else the image as one volume (a
// classic HFS volume named so) or, for the signature scan, one disk.
Drive *SelectSourceDrive(const ReaderRoad &road, const QString &path, const platform::RawDevice &image,
                         qint64 imageBytes, quint32 sectorSize);
// The road of the file system that fills `image` from its first byte, by
// the boot sector test the image pages apply, a FAT boot sector's type
// text and the superblock magics of APFS, HFS, ext and BTRFS; null when
// none is recognised.
const ReaderRoad *RoadOfVolume(const platform::RawDevice &image);
// Deletes every reader a scan made.
void DeleteReaders();

// Seconds since 1970 of an entry's time words (the reader's own format);
// 0 when unset or no date.
qint64 UnixSeconds(const FoundEntry &e, quint32 low, quint32 high);

// One entry of the result tree, as WalkFoundTree gives it.
struct TreeEntry
{
    FoundEntry *entry;
    QString path; // from the volume root, joined by "/"
    bool folder;
    bool deleted;
    bool foundByContent; // under the reader's raw-data or category folders
    quint64 rawStart;    // its first byte, for a file found by content
};
// Every entry below the root of the found model, folders before their
// children, oldest first (the File Type view's folders left out).
void WalkFoundTree(const ReaderRoad &road, quint32 sectorBytes, const std::function<void(const TreeEntry &)> &visit);

// What the saving run reported.
struct SavingOutcome
{
    quint32 saved = 0;
    quint32 failed = 0;
    quint64 bytes = 0;
    double seconds = 0;
    QStringList failures; // each file not saved whole
    QSet<const FoundEntry *> failedEntries; // the entries of those
    // Where the run put each file it saved, below "#Root" (a name taken
    // already or one the destination cannot hold is changed); only when
    // RunSaving was asked to keep them.
    QHash<const FoundEntry *, QString> savedPaths;
    QString stopReason;
};
// Saves the marked entries (treeMark checked) into `folder` with the saving
// run: names that exist are renamed, reading goes on after read errors, a
// stop is answered "Continue" unless Stop was pressed. With `keepPaths`
// the outcome says where each file went (a record per file kept).
SavingOutcome RunSaving(QCoreApplication &app, const QString &folder, bool zip, bool zipSingle, quint8 scope,
                        bool keepPaths = false);

// Keeps the scan in the scan-information file `file`; false with the
// reason in `why` when it was not kept.
bool SaveScanInfo(QCoreApplication &app, const QString &file, QString *why);
// Loads the scan kept in `file` through `thread` (which keeps the loaded
// drive); false with the reason in `why` when nothing loaded.
bool LoadScanInfo(QCoreApplication &app, const QString &file, const QString &password,
                  ThreadForSavingScanInfo &thread, QString *why);

} // namespace headless
