// The texts around the records of the HTML lists: the default file name,
// the summary line and the placeholders of the tail templates, of the file
// list and of the list with hash values. QtCore only, shared by the result
// page and the hash result page.
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

using PlaceholderList = QList<QPair<QString, QString>>;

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

// The tail's placeholders of the list with hash values: the file list's
// with its own title, the names of the first two chosen algorithms, the
// edition's name for the support text and no support link.
PlaceholderList HashListPlaceholders(const QString &summary, const QDateTime &now);
