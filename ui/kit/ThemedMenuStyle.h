// The themed style sheet of the program's menus. In the Vibrant theme a
// menu takes the colours of the main-window page it belongs to.
#pragma once

class QWidget;

// Dark and Light: the theme's sheet. Vibrant: the main window becomes the
// dialog parent and the sheet of the page's family (the scan result
// colours when there is no main window; the lost-partition scan page takes
// the colours of the page that opened it). Pages without colours (online
// NAS, find file by hash, verify image by hash), unknown ids and other
// themes leave the menu's sheet as it is.
void SetThemedMenuStyle(QWidget *menu, int pageId);
