// The HTML file list of the result page: the head template's bytes, one
// JavaScript array statement per folder of the folder tree (pre-order),
// then the tail template with its placeholders replaced. The list with hash
// values is the same file with two or more hash fields per row. Every field
// is escaped for a JavaScript string inside an HTML script block. The file
// is written whole or not at all. GUI thread only.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

using PlaceholderList = QList<QPair<QString, QString>>;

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

// "Vorlith-<date> <time>" with every ":" replaced by "-".
QString ExportDefaultName(const QDateTime &now);

// The summary line of the tail: files, folders and recoverable bytes; one
// line in Korean, two in every other language.
QString ExportSummaryText(quint64 files, int folders, quint64 bytes, bool korean);

// The list title by edition: "Corvanta File List" (6), "Tessarch File List"
// (7), else "Data Recovery File List".
QString FileListTitle(quint8 editionCode);

// The tail's placeholders of the file list (translated labels, title, the
// date of the export, the summary and the support link).
PlaceholderList FileListPlaceholders(const QString &summary, const QString &supportLink, const QDateTime &now);

// The product key's "XX/SupportLink" of the interface language; empty when
// missing.
QString ReadSupportLink();

// The tail's placeholders of the list with hash values: the file list's
// with its own title, the names of the first two chosen algorithms, the
// edition's name for the support text and no support link.
PlaceholderList HashListPlaceholders(const QString &summary, const QDateTime &now);
