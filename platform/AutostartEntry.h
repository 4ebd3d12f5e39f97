// The user's login start of a program: an XDG autostart desktop entry in
// the user's own configuration folder ($XDG_CONFIG_HOME/autostart). The
// entry starts the program by its absolute path with fixed arguments; no
// shell ever sees the line.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

class AutostartEntry
{
public:
    // "<config>/autostart/<name>.desktop" of the calling user.
    static QString EntryPath(const QString &name);
    // The desktop entry text: Type, Name, Exec (program and arguments
    // quoted by the desktop-entry rules), Terminal=false.
    static QByteArray EntryText(const QString &name, const QString &program, const QStringList &arguments);
    // Writes the entry whole or not at all: an entry already there is kept
    // until the new one is complete. False when `program` is not absolute
    // or the entry could not be written.
    static bool Write(const QString &name, const QString &program, const QStringList &arguments);
    // Removes the entry; a missing entry is no error. False only when an
    // entry stays behind.
    static bool Remove(const QString &name);
    // One argument as the Exec key wants it: quoted when it holds a
    // reserved character, with ", `, $ and \ escaped, and % doubled.
    static QString QuoteExecArgument(const QString &argument);
};

} // namespace platform
