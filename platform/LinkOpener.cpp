#include "platform/LinkOpener.h"

#include <QDesktopServices>

namespace platform {

bool DesktopLinkOpener::Open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
