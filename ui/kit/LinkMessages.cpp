/*
 * Passes a link to the desktop and, if that fails, shows the user a message that contains the
 * address. OpenLinkOrSay builds the text only after a failure, while SayLinkMissing goes straight
 * to the message.
 */
#include "ui/kit/LinkMessages.h"

#include "core/GlobalApp.h"
#include "platform/LinkOpener.h"
#include "ui/kit/MsgIconKind.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("LinkMessages", text);
}

void Say(const QString &text, QWidget *parent)
{
    // Without a parent the active window stands in; if there is none either, the message gets an
    // empty rectangle and a null window.
    QWidget *window = parent ? parent->window() : QApplication::activeWindow();
    gApp.ShowSmallMessageDlg(MsgIconInformation, Tr("Cannot Open"), text, 1, window ? window->geometry() : QRect(),
                             window);
}

} // namespace

QString LinkNotOpenedText(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // A mail URL holds the recipient in its path, so path() leaves out the scheme and any query
    // such as a subject.
    if (scheme == QLatin1String("mailto"))
        return Tr("No mail program is set up on this system. Write to %1.").arg(url.path());
    // Tested before the general local-file case, which would otherwise blame a missing viewer for
    // a missing file.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return Tr("The file %1 is missing.").arg(QDir::toNativeSeparators(url.toLocalFile()));
    if (url.isLocalFile())
        return Tr("No program on this system can show this file. It is here: %1").arg(url.toLocalFile());
    return Tr("No web browser is set up on this system. Open this address in a browser elsewhere: %1")
        .arg(url.toString());
}

bool OpenLinkOrSay(const QUrl &url, QWidget *parent)
{
    if (platform::Links().Open(url))
        return true;
    Say(LinkNotOpenedText(url), parent);
    return false;
}

void SayLinkMissing(const QString &what, QWidget *parent)
{
    Say(what, parent);
}
