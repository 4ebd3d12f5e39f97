// Hands an address to the desktop: the browser for web pages, the mail
// program for "mailto:", the registered viewer for a local file. Which
// addresses may go out is the caller's rule.
#pragma once

#include "platform/Platform.h"

#include <QUrl>

#include <functional>

namespace platform {

class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // True when the desktop took the address; callers may ignore it.
    virtual bool Open(const QUrl &url) = 0;
};

// Through QDesktopServices (xdg-open on this system). xdg-open reports no
// failure back once it has started, so before handing an address over the
// opener asks whether the desktop has a program for it at all; without one
// Open answers false and the caller can say so.
class DesktopLinkOpener final : public LinkOpener
{
public:
    // Whether some program of the desktop opens `url`.
    using HandlerProbe = std::function<bool(const QUrl &url)>;
    explicit DesktopLinkOpener(HandlerProbe probe = {});
    bool Open(const QUrl &url) override;

    // The default probe: xdg-mime's default application for the address's
    // scheme (or for a local file's type), and for web addresses also
    // $BROWSER or the system's browser alternative. Without xdg-mime it
    // cannot tell and answers true.
    static bool DesktopHasHandler(const QUrl &url);

private:
    HandlerProbe m_probe;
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
