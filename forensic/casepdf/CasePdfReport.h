// The "Forensic Case Creation Report" of a case: an A4 PDF
// "CaseName Report.pdf" beside the case's image files, written as the last
// step of every case (also after a stop or when no image could be made).
// It prints the case's report lines (the text report's shown lines) in
// order inside the forensic reports' page frame: 44 one-line rows on the
// first page below the title, rows of later pages from the top; section
// headings, separators as blank rows, long notes wrapped, and after the
// "Fragments List" heading a numbered table of the image files with their
// sizes on disk.
//
// Painted with QPainter on QPdfWriter (1200 dpi) on the case thread; the
// file goes through QSaveFile, so a report cut short never stands as a
// finished one.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Puts the report into every case of the program's case writer (once at start-up).
void InstallCasePdfReport();

// The report of `lines` (label, value) into `path` with the frame of
// edition `editionCode`; false and why in *problem.
bool WriteCasePdfReport(const QList<QPair<QString, QString>> &lines, const QString &path, int editionCode,
                        QString *problem);
