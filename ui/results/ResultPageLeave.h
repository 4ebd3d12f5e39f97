// Leaving the scan result page: the program-wide quit that every page with a
// flow of its own ends with, and the help documents the page opens.
#pragma once

#include <QString>

class QWidget;

// Closes `page`, then every floating panel of GlobalApp::TopWindowList in
// list order, and asks the event loop to end with exit code 0. The caller
// returns normally and opens nothing more.
void CloseAllAndQuit(QWidget *page);

// Opens topic `topic` of the help document of interface language `code`
// ("EN", "DE", ...) installed beside the program: "Help_<code>.html"
// through the desktop at anchor "topic<topic>", else "Help_<code>.pdf" in
// the help viewer. False when neither is installed.
bool OpenHelpTopic(const QString &code, int topic, QWidget *opener);
