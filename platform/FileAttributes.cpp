#include "platform/FileAttributes.h"

namespace platform {

bool SetHiddenAttribute(const QString &, QString *why)
{
    if (why)
        *why = QStringLiteral("not available on this system");
    return false;
}

} // namespace platform
