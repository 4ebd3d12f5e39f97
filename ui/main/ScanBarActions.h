// Where the scan bar's round-button actions go: the option menu's page
// steps and the pages' checks, each through the interface it implements
// (ui/kit/ScanBarPages.h). A target that is not there answers "not
// available yet" and ends the action instead of letting it run on. By
// default the targets are the main window's option menu and pages; tests
// put recorders in their place.
#pragma once

#include "ui/kit/ScanBarPages.h"

// The main window's option menu and pages as the scan bar's targets; all
// null without a main window.
ScanBarTargets MainWindowScanBarTargets();
