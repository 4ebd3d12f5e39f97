// Starting a sibling program of the suite from the program folder.
#pragma once

#include <QString>
#include <QStringList>

// Makes the program folder the current folder and starts the product's
// sibling of `toolId` there (CompanionLaunchType, CompanionToolId). False
// when the product has no such sibling or it could not be started, so
// that the caller can tell the user instead of ending the program.
bool StartCompanionTool(int launchType, int toolId);

// Bootwright is told which main program started it ("--return-to NAME"):
// its Cancel starts that one again, and nothing when it was started on its
// own. Only the suite's main programs are named.
QStringList ReturnToArguments(const QString &programName);
// The main program named by `arguments` (a program's own, its name first),
// one of Salvorix, Lumarine and SalvorixForensic; empty for none or any
// other name.
QString ReturnProgramOf(const QStringList &arguments);
