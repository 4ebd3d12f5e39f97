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

void ScanRequest::WriteModeFlags() const
{
    gApp.QuickScanFlag = Deep() ? 0 : 1;
    gApp.DeepScanFlag = Deep() ? 1 : 0;
}
