// What the repair programs' file lists share for their rows: the identity of
// a listed file and the date text of its columns.
#pragma once

#include <QDateTime>
#include <QString>

// The identity of a file for the duplicate test: its canonical path, or, for
// a file that is gone, the cleaned absolute path. Compared exactly: on this
// system "A.mp4" and "a.mp4" are two files.
QString ListedPathKey(const QString &path);

// "ddd MMM dd yyyy hh:mm:ss" in local time; empty for an invalid time.
QString ListDateText(const QDateTime &time);
