// What the result page's save of the scan information decides without a
// page: the offered file name and the ".DAT" ending.
#pragma once

#include <QDateTime>
#include <QString>

// "KVB Scan" (data product) or "KVL Scan" (photo product), translated, then
// ", " and the time: "yyyy MMM dd AP hh:mm:ss" in the system locale with
// the Japanese interface, else Qt's text date and text time; every
// ":" becomes "-".
QString ScanInfoDefaultName(const QDateTime &now, bool japanese, bool photo);

// `path` with ".DAT" appended unless it ends in ".DAT" (letter case counts:
// "scan.dat" becomes "scan.dat.DAT").
QString WithScanInfoSuffix(const QString &path);
