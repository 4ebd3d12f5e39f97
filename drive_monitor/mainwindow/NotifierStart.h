// Starting the notifier (Healthwisp) beside the drive monitor when it does
// not run yet.
#pragma once

#include <QString>

// The notifier's program in the monitor's folder.
QString NotifierProgramPath();
// Starts `program` (absolute) detached in its folder unless a process of
// this user runs it. True when it was started now.
bool StartNotifierWhenAbsent(const QString &program);
