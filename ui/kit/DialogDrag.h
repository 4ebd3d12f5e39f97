// The one drag flag of the program's frameless dialogs and windows: set by a
// left press inside a window's drag area, cleared by any other left press
// and by every release. GUI thread only.
#pragma once

extern bool DialogDragActive;
