// What the result page shows of a finished saving run: the hash row of the
// "Data saved successfully" panel, decided from the hash settings and the
// count of saved files with hash values.
#pragma once

#include <QString>

struct SavedHashRow
{
    QString label;        // empty: the label shows nothing
    bool labelShown = true;
    bool buttonShown = true;
    QString hashPath;     // what "View Hash" opens; empty: nothing stored
};

// `htmlLocation` is "SaveHashInHTMLLocValue" (1 beside the data, 2 custom
// folder), `customFolder` "HTMLCustomLocPath", `dataPath` the run's data path.
SavedHashRow DecideSavedHashRow(bool htmlOn, bool logOn, int htmlLocation, const QString &customFolder,
                                int hashCount, const QString &dataPath);
