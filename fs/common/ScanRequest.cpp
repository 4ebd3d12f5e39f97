/*
 * Copies gApp's current selection into a request, and translates between a scan mode, gApp's two
 * mode flags and the header byte.
 */
#include "fs/common/ScanRequest.h"

#include "core/GlobalApp.h"
#include "disk/ScanSourceKind.h"

ScanRequest ScanRequest::ForSelection(Mode mode)
{
    ScanRequest request;
    request.Source = gApp.SelectedDrive;
    request.FileSysKind = request.Source ? EffectiveFileSysKind(request.Source) : 0;
    request.ScanMode = mode;
    request.LocationKind = gApp.LocationScanKind;
    request.LocationFolder = gApp.LocationScanPath;
    return request;
}

void ScanRequest::WriteModeFlags(Mode mode)
{
    // Signature counts as deep, so HeaderModeByte gives 2 for both.
    const bool deep = mode != Mode::Quick;
    gApp.QuickScanFlag = deep ? 0 : 1;
    gApp.DeepScanFlag = deep ? 1 : 0;
}

quint8 ScanRequest::HeaderModeByte()
{
    // Quick wins if both flags are set.
    return gApp.QuickScanFlag ? 1 : gApp.DeepScanFlag ? 2 : 0;
}

void ScanRequest::TakeHeaderModeByte(quint8 mode)
{
    // Both flags are assigned, so no earlier scan's mode lingers.
    gApp.QuickScanFlag = mode == 1 ? 1 : 0;
    gApp.DeepScanFlag = mode == 2 ? 1 : 0;
}
