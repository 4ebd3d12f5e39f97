// The engine half of the save command: the repair run's results copied from
// the work folder into the folder the user chose, keeping the work folder's
// layout ("Thumbnail Repaired", "HEIC_Repaired"), with the folder and
// file-exists questions asked through RepairState::FolderExistDialog and
// FileExistDialog. Written through platform::TargetFolder: one name at a
// time below the chosen folder, links never followed, no file replaced
// unless the user answered Overwrite.
#pragma once

#include <QString>

// Starts a save command into chosenFolder: the answers cleared, the output
// folder "RepairedFiles" prepared (or the folder question asked). False
// when the user cancelled the question: nothing is to be copied.
bool BeginSavingResults(const QString &chosenFolder);

// Copies the result `name` (as listed in RepairState::OutputNames, with or
// without its leading "/") of an input with `suffix` from the work folder to
// its place in the output folder. True when the file was written; then
// *savedPath is where, else *error says why (skipped, kept, the system's
// refusal). An Overwrite answer replaces the old file only with a complete
// copy: the copy goes under a temporary name first, then over the old one.
bool CopyResultToDestination(const QString &name, const QString &suffix, QString *savedPath = nullptr,
                             QString *error = nullptr);

// Makes the output folder's "Thumbnail Repaired" (always) and, with
// heicResults, "HEIC_Repaired". False with *error when a level cannot be
// made (the copies into it then fail with the same reason).
bool MakeOutputSubfolders(bool heicResults, QString *error = nullptr);

// Ends the save command (as the saving-finished dialog's OK does): the
// folder answer and the "Copy(n)_" counter back to 0.
void EndSavingResults();

// Where a result lies below the output folder: "Thumbnail Repaired/" for a
// thumbnail name ("_[T1]", "_[t2]"..., case ignored), "HEIC_Repaired/" for
// HEIC results, else "" (the output folder itself).
QString SavedSubfolder(const QString &name, const QString &suffix);

// A name the user typed that can be one path component: not empty, not "."
// or "..", no "/" and no NUL.
bool IsPlainName(const QString &name);
