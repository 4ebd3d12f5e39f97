// The routes of camera RAW and TIFF files: the upper-cased file-name suffix
// chooses the preview extractor of its format. Rows are compared in table
// order; the first that matches runs, no other is tried.
#pragma once

#include <QString>
#include <QVector>

class jpg_repair;

// Saves the JPEG previews embedded in the file at path into the work folder
// and lists their names (RepairState::OutputNames).
using RawPreviewExtractor = void (*)(jpg_repair &engine, const QString &path);

struct RawPreviewRoute
{
    QString suffix; // upper case
    RawPreviewExtractor extract = nullptr;
    QString otherSuffix = QString(); // a second spelling the row serves (TIF beside TIFF)
};

// The table, filled with the built-in rows on first use; tests may add rows.
QVector<RawPreviewRoute> &RawPreviewRoutes();

// The first row for an upper-cased suffix; nullptr when there is none.
const RawPreviewRoute *FindRawPreviewRoute(const QString &upperSuffix);
