// What a program hands its update checker: which program it is, its product
// key and interface language, whether the user asked for the check, and how
// it shows a message, ends itself and learns that the check is over. Tests
// put in their own certificate authority, release key, time limit and
// network test; the programs leave those as they are.
#pragma once

#include "update/InstallerSignature.h"
#include "update/UpdatePrograms.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace update {

// The looks of the notice and the download dialog: the program's picture
// (of its theme or of its scale's set) and, in the main program, its
// theme's colours; empty colours give a light background.
struct UpdateLooks
{
    QString picture;       // a resource path; empty: none
    QString background;    // sheet of the background frame and the title strip
    QString border;        // "border:1px solid ...;" of the dialog
    QColor textColour = QColor(0, 0, 0);
};

struct UpdateHost
{
    UpdateProgram program = UpdateProgram::Salvorix;
    QString productKeyPath; // registry form, as the program's settings name it
    QString languageCode;   // "EN", "DE", ... : the prefix of the per-language values
    bool askedByUser = false;
    // The window the dialogs are centred on (none: the screen).
    QPointer<QWidget> centreOn;
    // A message of the program's kind; it may wait for the user.
    std::function<void(const QString &title, const QString &text)> showMessage;
    // The check is over without a notice, or the notice was put away or
    // its download ended without starting the installer.
    std::function<void()> checkEnded;
    // Ends the program's event loop once the installer was handed over.
    std::function<void()> quit;
    // Whether the network is there (the programs that test it themselves);
    // empty: the system's network state.
    std::function<bool()> networkUp;
    // Trusted besides the system's authorities (a test's own); empty: none.
    QString extraCaCertificatesFile;
    QByteArray publicKey = ReleasePublicKey();
    UpdateLooks looks;
    int checkTimeoutMs = 15000;
    int stallLimitMs = 60000;
};

// A host of `program` with the settings it reads, the window its dialogs
// are centred on and their picture.
inline UpdateHost HostOf(UpdateProgram program, const QString &productKeyPath, const QString &languageCode,
                         QWidget *centreOn, const QString &picture)
{
    UpdateHost host;
    host.program = program;
    host.productKeyPath = productKeyPath;
    host.languageCode = languageCode;
    host.centreOn = centreOn;
    host.looks.picture = picture;
    return host;
}

// The system's network state: the default configuration defined or
// discovered, or the system online.
bool SystemNetworkUp();

} // namespace update
