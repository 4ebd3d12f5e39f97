// What the result page's source files share: the main window's floating
// scan bar and the labels of its Scan Details panel, reached by object name
// so that the page works with whichever panel the main window carries.
#pragma once

class CustomScanWidget;
class QLabel;

// The main window's scan bar; null without a main window.
CustomScanWidget *MainScanBar();
// The Scan Details panel's label of that object name; null when the panel
// or the label does not exist.
QLabel *ScanDetailsLabel(const char *objectName);
