#include "platform/LinkOpener.h"

#include "platform/ProcessRunner.h"

#include <QDesktopServices>
#include <QStandardPaths>

#include <utility>

namespace platform {

namespace {

constexpr int kQueryTimeoutMs = 5000;

// One line of xdg-mime's answer; empty when it fails or says nothing.
QString AskXdgMime(const QStringList &arguments)
{
    const ProcessResult result = Processes().Run(QStringLiteral("xdg-mime"), arguments, kQueryTimeoutMs);
    if (!result.Succeeded())
        return {};
    return QString::fromUtf8(result.standardOutput).trimmed();
}

bool BrowserOnPath()
{
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char *program : {"x-www-browser", "www-browser", "firefox", "firefox-esr", "chromium"}) {
        if (!QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return true;
    }
    return false;
}

} // namespace

DesktopLinkOpener::DesktopLinkOpener(HandlerProbe probe) : m_probe(std::move(probe)) {}

bool DesktopLinkOpener::Open(const QUrl &url)
{
    const bool handled = m_probe ? m_probe(url) : DesktopHasHandler(url);
    return handled && QDesktopServices::openUrl(url);
}

bool DesktopLinkOpener::DesktopHasHandler(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        return true;
    const QString scheme = url.scheme().toLower();
    QString type;
    if (url.isLocalFile()) {
        type = AskXdgMime({QStringLiteral("query"), QStringLiteral("filetype"), url.toLocalFile()});
        if (type.isEmpty())
            return false;
    } else {
        type = QStringLiteral("x-scheme-handler/") + scheme;
    }
    if (!AskXdgMime({QStringLiteral("query"), QStringLiteral("default"), type}).isEmpty())
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && BrowserOnPath();
}

// The link service lives here rather than with the others in Platform.cpp:
// a program that never opens a link then does not link Qt GUI for it.
namespace {
LinkOpener *linkOverride = nullptr;
} // namespace

LinkOpener &Links()
{
    static DesktopLinkOpener native;
    return linkOverride ? *linkOverride : native;
}

void SetLinks(LinkOpener *links) { linkOverride = links; }

} // namespace platform
