// File attributes of the Windows file calls that this system has no
// counterpart for. A dot in front of a name is the only "hidden" here, and
// renaming the user's folders behind their back is not an answer, so the
// call reports plainly that it did nothing.
#pragma once

#include <QString>

namespace platform {

// Gives `path` the hidden attribute. Always false on this system, with
// `why` (when given) set to "not available on this system".
bool SetHiddenAttribute(const QString &path, QString *why = nullptr);
// Gives `path` the normal attributes again (clears the hidden mark). Always
// false here, like SetHiddenAttribute: the folder keeps its name.
bool ClearHiddenAttribute(const QString &path, QString *why = nullptr);

} // namespace platform
