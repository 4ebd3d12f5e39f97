// Leaving the scan result page: the program-wide quit that every page with a
// flow of its own ends with (CloseAllAndQuit, beside the other top-window
// helpers), and the help documents the page opens.
#pragma once

#include "core/window/WindowHelpers.h"

#include <QString>

class QWidget;

// Opens topic `topic` of the help document of interface language `code`
// ("EN", "DE", ...) installed beside the program: "Help_<code>.html"
// through the desktop at anchor "topic<topic>", else "Help_<code>.pdf" in
// the help viewer. False when neither is installed.
bool OpenHelpTopic(const QString &code, int topic, QWidget *opener);
