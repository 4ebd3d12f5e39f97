// The user's choice of file categories as the setup page leaves it, for
// tests and tools that run a scan.
#pragma once

#include "core/GlobalApp.h"

// Every category of the main program: nothing is filtered.
inline void ChooseEveryCategory()
{
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[RecoverEverything] = 1;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
}
