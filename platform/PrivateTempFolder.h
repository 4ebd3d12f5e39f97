// The private temporary folder of the running process and the cleaners that
// work inside it. The system's temporary location is shared by every user
// and program; what the programs keep there for themselves (scratch files,
// the photo repair work folders, previews) lies in one folder per process,
// made with mode 0700 on first use and removed with its contents when the
// process ends normally.
#pragma once

#include <QString>

namespace platform {

// The folder (an absolute path without a trailing separator), made on first
// use; empty when it cannot be made.
QString PrivateTempFolder();

// Removes every entry below `folder` that is not a folder: files, links
// (the link itself, never what it points to), sockets and the like are
// unlinked without being opened. Folders stay. Links to folders are not
// entered. Nothing is reported.
void EmptyFolderTree(const QString &folder);

} // namespace platform
