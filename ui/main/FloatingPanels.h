// The floating panels of the main window besides the option menu: the scan
// bar at the bottom, the More Tools panel at the top right and the Scan
// Details panel at the bottom left. Each is a frameless top-level window
// that the main window creates with itself as parent, places and raises.
// What the user would start that is not built yet answers that it is not
// available yet.
#pragma once

#include "ui/main/CustomScanWidget.h"
#include "ui/main/MoreToolsWdgt.h"
#include "ui/main/ScanDetailsWdgt.h"

class QWidget;

// Tells the user that what they started is not available yet.
void ShowNotAvailableYet(QWidget *parent);
