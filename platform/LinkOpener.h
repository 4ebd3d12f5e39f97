// Hands an address to the desktop: the browser for web pages, the mail
// program for "mailto:", the registered viewer for a local file. Which
// addresses may go out is the caller's rule.
#pragma once

#include "platform/Platform.h"

#include <QUrl>

namespace platform {

class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // True when the desktop took the address; callers may ignore it.
    virtual bool Open(const QUrl &url) = 0;
};

// Through QDesktopServices (xdg-open on this system).
class DesktopLinkOpener final : public LinkOpener
{
public:
    bool Open(const QUrl &url) override;
};

// The schemes a link read from the settings may open in the browser.
inline bool IsWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The service of this system, or the one a test installed.
LinkOpener &Links();
void SetLinks(LinkOpener *links);
using ScopedLinks = ScopedService<LinkOpener, SetLinks>;

} // namespace platform
