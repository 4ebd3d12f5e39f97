/*
 * Picks the reader code for previews; an optical source outranks both product and file system.
 */
#include "ui/preview/kinds/PreviewReaderKind.h"

#include "core/GlobalApp.h"
#include "disk/ScanSourceKind.h"

quint8 PreviewReaderKind()
{
    if (gApp.OpticalSourceSelected)
        return 5;
    if (gApp.Product == ProductDataRecovery || gApp.Product == ProductPhotoRecovery)
        return SourceFileSysCode();
    return 0;
}
