/*
 * Both calls ignore the path and fail through one helper, which fills in the reason only when
 * given a string.
 */
#include "platform/FileAttributes.h"

namespace platform {

namespace {

bool NotAvailable(QString *why)
{
    if (why)
        *why = QStringLiteral("not available on this system");
    return false;
}

} // namespace

bool SetHiddenAttribute(const QString &, QString *why)
{
    return NotAvailable(why);
}

bool ClearHiddenAttribute(const QString &, QString *why)
{
    return NotAvailable(why);
}

} // namespace platform
