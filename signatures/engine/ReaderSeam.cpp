#include "signatures/engine/ReaderSeam.h"

#include "core/GlobalApp.h"
#include "fs/ntfs/SignatureSeam.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"

void ClearSignatureScanState()
{
    gApp.RawFileExt.clear();
}

void InstallSignatureEngine()
{
    SignatureEngineSeam &seam = SignatureSeam();
    seam.CreateEngine = [](quint32 sectorUnits) -> QObject * {
        auto *engine = new RawFileSys;
        engine->SetClusterSectors(sectorUnits, 0);
        return engine;
    };
    seam.ClearPerScanState = ClearSignatureScanState;
    seam.FreeScanLists = FreeVideoLists;
    // A reader's initialisation meets the lists of the previous scan: they
    // are freed, never only forgotten.
    seam.ForgetVideoLists = FreeVideoLists;
}
