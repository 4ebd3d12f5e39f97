// What the Create Hash and Forensic Hash Result pages share of their look:
// the page's background label with the spacer the main window shows while
// maximised, the frame around the page's column, and the colours of a file
// row by theme.
#pragma once

class QGridLayout;
class QLabel;
class QMainWindow;
class QTreeWidgetItem;

// The central label of `page`, its hidden spacer in `spacer`.
QLabel *BuildHashPageBackground(QMainWindow *page, QLabel **spacer);
// A column of at least 260, the spacer, `column` taking the rest, a column
// of at least 40; the label becomes the page's central widget.
void FrameHashPageColumn(QMainWindow *page, QLabel *central, QLabel *spacer, QGridLayout *column);
// The name in column 0 and the other `columns` - 1 columns in the theme's
// colours.
void ColourHashPageRow(QTreeWidgetItem *item, int columns);
