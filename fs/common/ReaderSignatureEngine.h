// The file-signature engine as every reader holds it: a RawFileSys of the
// reader's sector size whose progress and information signals are the
// reader's own, and the engine's program-wide state that each scan starts
// afresh.
#pragma once

#include "signatures/engine/RawFileSys.h"

#include <QtGlobal>

class FileSystemReader;

// A new engine for `reader` (the reader owns and deletes it), reading units
// of `sectorUnits` x 512 bytes; its ProgressMaxValue, ProgressValue and
// ProcessInfo come out as the reader's SetMaxProgressValue,
// SetProgressValue and ProcessInfo. Null when it cannot be allocated.
RawFileSys *CreateReaderSignatureEngine(FileSystemReader *reader, quint32 sectorUnits);

// A reader's initialisation: the video lists of the previous scan are freed
// and the detail text the size finders leave is cleared.
void ClearEngineScanState();
