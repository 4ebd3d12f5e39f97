// Where the NTFS reader meets the file-signature engine (RawFileSys and the
// signature tables). That engine lives in its own library; it installs these
// functions when it is linked in. Until then every function is empty: the
// reader creates no engine, matches no header and identifies no raw file.
#pragma once

#include <QtGlobal>

#include <functional>

class QObject;
class NTFileSys;
struct FoundEntry;
namespace platform {
class RawDevice;
}

struct SignatureEngineSeam
{
    // A new RawFileSys, already given its read unit (SetClusterSectors with
    // the sector units and 0). It declares the signals
    // ProgressMaxValue(unsigned long), ProgressValue(unsigned long) and
    // ProcessInfo(const QString&). The reader owns and deletes it.
    std::function<QObject *(quint32 sectorUnits)> CreateEngine;
    // Clears the engine's per-scan bytes (flags and counters of its size
    // finders), at each reader initialisation.
    std::function<void()> ClearPerScanState;
    // Frees the program-wide video lists (FoundVideoList, OrphanMdatList,
    // OrphanMoovList) with their hashes and empties GlobalApp's raw layout
    // index: the reader's reset.
    std::function<void()> FreeScanLists;
    // Forgets the heads and tails of the three video lists (initialisation).
    std::function<void()> ForgetVideoLists;
    // Header matching and raw-file identification of the reader.
    std::function<bool(NTFileSys &reader, const quint8 *sector)> MatchFileHeader;
    std::function<int(NTFileSys &reader, const quint8 *sector, char *extension,
                      const platform::RawDevice *handle, FoundEntry &entry, quint64 absoluteSector,
                      bool recordVideoAtoms, quint8 *found)>
        IdentifyRawFile;
};

SignatureEngineSeam &SignatureSeam();

// A reader's initialisation: the engine's per-scan state is cleared and the
// video lists' heads are forgotten.
void ClearEngineScanState();

// The reader's engine from the seam, its progress and information signals
// passed on as the reader's SetMaxProgressValue, SetProgressValue and
// ProcessInfo; null when no engine is installed.
QObject *CreateReaderSignatureEngine(QObject *reader, quint32 sectorUnits);
