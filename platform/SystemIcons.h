// The desktop's icon for a kind of file, asked by name only: the MIME type
// of the name's extension and its icon (or its generic icon) from the icon
// theme. No file is written or read.
#pragma once

#include <QIcon>
#include <QString>

namespace platform {

// The theme icon of a file named `fileName` (a folder icon when `folder`);
// a null icon when the system has none.
QIcon SystemIconForName(const QString &fileName, bool folder);

} // namespace platform
