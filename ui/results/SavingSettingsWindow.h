// "More Saving Options": the saving options of this program run (zip
// output, deleted-files choice, extension filter), changed only by "OK" and
// "Remove Filter".
#pragma once

class QWidget;

// Runs the options dialog modally over `parent`.
void RunSavingSettingsWindow(int pageId, QWidget *parent);
