// The forensic case report of a save run: an A4 PDF
// "#Forensic Report/Forensic Report.pdf" inside the run's "#Root" folder
// (beside the archive of a zip save; "Forensic Report (2).pdf" and so on
// when an earlier save's report is there), written after the files and before
// the run clears the marks, also after a stop (then with headings only).
// It holds the evidence details, the evidence source, when and where it was
// made, and one record per marked file, grouped by file-type category:
// names, dates, size, hash values, location, offset, status, a preview and
// the EXIF data of the copy the run saved.
//
// Drawn with QPainter on QPdfWriter (1200 dpi, device units below are
// 1/1200 inch from the printable area's top left) on the saving thread,
// with image classes only; the file goes through QSaveFile, so a report cut
// short never stands as a finished one.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "forensic/pdfframe/PdfPageFrame.h"

class QSavingFilesThread;
struct Drive;

// Puts the report into every save run of the program (once at start-up).
void InstallForensicReport();

// The report of `thread`'s run in `folder` (ending with "/"): its path, or
// empty and why in *problem.
QString WriteForensicReport(QSavingFilesThread &thread, const QString &folder, QString *problem);

// --- The report's texts (tested apart) ------------------------------------------------

// A long "Notes" value as its lines (the page frame's, shared with the case report).
using forensicpdf::WrapNotes;
// Any other evidence value: whole up to 64 characters, else its first 61 and "...".
QString CutEvidenceValue(const QString &value);

// The evidence source's (label, value) pairs read from `selected` and the
// drive list from `list`: disks, volumes, the virtual RAID disk, a virtual
// machine's image type. "Free Space" says "Not available" when it cannot be
// asked.
QList<QPair<QString, QString>> SourceOverviewPairs(const Drive *selected, const Drive *list);

// A coordinate as the report prints it: "51.5007 deg (51 deg, 30 min, 2.52 sec, N)".
QString CoordinateText(double degrees, double d, double m, double s, char ref);
