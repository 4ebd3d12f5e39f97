// The colours of a file row of the Create Hash and Forensic Hash Result
// pages, by theme.
#pragma once

class QTreeWidgetItem;

// The name in column 0 and the other `columns` - 1 columns in the theme's
// colours.
void ColourHashPageRow(QTreeWidgetItem *item, int columns);
