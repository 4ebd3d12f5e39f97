// Addresses handed to the desktop with a sentence when nothing opens them:
// no browser, no mail program or no viewer for a file on this system, or
// no address set up in this installation. The user then reads the address
// and can use it another way.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// The sentence for `url` when no program of this system opened it.
QString LinkNotOpenedText(const QUrl &url);

// Hands `url` to the desktop (platform::Links()); when that fails, tells
// the user with LinkNotOpenedText over `parent`. True when it was handed on.
bool OpenLinkOrSay(const QUrl &url, QWidget *parent);

// Tells the user that `what` (a sentence) has no address in this
// installation.
void SayLinkMissing(const QString &what, QWidget *parent);
