// A page of the scan bar's road, compiled as it stands or with one of its
// steps renamed (renamed_step_check.cmake picks which by a -D). The
// interface header comes first, so it keeps the old names: a renamed page
// check or menu step no longer overrides them and the build must stop.
#include "ui/kit/ScanBarPages.h"

#if defined(SX_RENAMED_PAGE_CHECK)
#define IsSourceSelected IsSourceChosen
#elif defined(SX_RENAMED_MENU_STEP)
#define GoImageCreationPage GoImageCreationPages
#endif

#include "imaging/CreateImageWdgt.cpp"
#include "ui/main/CustomZozozudiOptionWidget.h"
