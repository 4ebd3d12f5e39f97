// The HTML file list of the result page: the head template's bytes, one
// JavaScript array statement per folder of the folder tree (pre-order),
// then the tail template with its placeholders replaced. The list with hash
// values is the same file with two or more hash fields per row. Every field
// is escaped for a JavaScript string inside an HTML script block. The file
// is written whole or not at all. GUI thread only.
#pragma once

#include "ui/results/ExportPlaceholders.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

struct HtmlListJob
{
    QString headPath;
    QString tailPath;
    QString outPath;
    bool hashes = false;
    quint8 sourceKind = 0;
    bool yearFirst = false;
    // Replaced in the tail in this order, each everywhere it occurs.
    PlaceholderList placeholders;
    // Before the record of folder `n` (counted from 0).
    std::function<void(int n)> progress;
};

struct HtmlListResult
{
    bool written = false;
    QString error; // why nothing was written
    int folders = 0;
};

// Writes the list of the numbered tree (NumberFolderTreeItems first).
HtmlListResult WriteHtmlList(QTreeWidget &tree, const HtmlListJob &job);

// The product key's "XX/SupportLink" of the interface language; empty when
// missing.
QString ReadSupportLink();
