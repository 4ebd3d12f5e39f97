/*
 * Builds the signature engine a reader scans with, and empties the program-wide lists and text
 * that one scan would otherwise hand to the next.
 */
#include "fs/common/ReaderSignatureEngine.h"

#include "core/GlobalApp.h"
#include "fs/common/FileSystemReader.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/VideoRecords.h"

#include <new>

RawFileSys *CreateReaderSignatureEngine(FileSystemReader *reader, quint32 sectorUnits)
{
    auto *engine = new (std::nothrow) RawFileSys;
    if (!engine)
        return nullptr;
    engine->SetClusterSectors(sectorUnits, 0);
    // Without a reader the engine is still returned, with none of its three signals connected.
    if (reader) {
        QObject::connect(engine, &RawFileSys::ProgressMaxValue, reader, &FileSystemReader::SetMaxProgressValue);
        QObject::connect(engine, &RawFileSys::ProgressValue, reader, &FileSystemReader::SetProgressValue);
        QObject::connect(engine, &RawFileSys::ProcessInfo, reader, &FileSystemReader::ProcessInfo);
    }
    return engine;
}

void ClearEngineScanState()
{
    FreeVideoLists();
    gApp.RawFileExt.clear();
}
