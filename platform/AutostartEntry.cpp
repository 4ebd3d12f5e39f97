/*
 * Writes and removes desktop entry files in the user's autostart folder. Write checks its values,
 * creates the folder, has EntryText build the quoted text and puts the file in place through
 * QSaveFile. Write and Remove both find the file through EntryPath, so writing a name a second
 * time replaces its entry. No state is kept between calls.
 */
#include "platform/AutostartEntry.h"

#include "platform/InvokingUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

QString AutostartEntry::EntryPath(const QString &name)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

QString AutostartEntry::QuoteExecArgument(const QString &argument)
{
    // The reserved characters of the Exec key; an argument holding one of
    // them (or nothing at all) is put between double quotes.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    QString body;
    for (const QChar c : argument) {
        if (kReserved.contains(c))
            quote = true;
        // A single % would begin a field code such as %f. Doubling needs no quotes: "100%" becomes
        // 100%%.
        if (c == QLatin1Char('%')) {
            body += QStringLiteral("%%");
            continue;
        }
        // These four characters are also in kReserved, so text with an added backslash is never
        // returned unquoted.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            body += QLatin1Char('\\');
        body += c;
    }
    if (!quote)
        return body;
    // Inside quotes the desktop-entry string escaping applies as well: each
    // backslash of the quoted text is written twice.
    body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // For example a$b is first escaped to a\$b, then its backslash is doubled, which gives "a\\$b"
    // with the quotes.
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QByteArray AutostartEntry::EntryText(const QString &name, const QString &program, const QStringList &arguments)
{
    QStringList exec{QuoteExecArgument(program)};
    for (const QString &argument : arguments)
        exec << QuoteExecArgument(argument);
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\n");
    text += QStringLiteral("Name=") + name + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

bool AutostartEntry::Write(const QString &name, const QString &program, const QStringList &arguments)
{
    // The name becomes a file name, and a slash in it would lead into another folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QFileInfo(program).isAbsolute())
        return false;
    // A line break would end the key and start another one.
    QStringList parts = arguments;
    // Name and program go into the entry's lines as well, so they are checked along with the
    // arguments; EntryText does not check them.
    parts << program << name;
    for (const QString &part : qAsConst(parts)) {
        if (part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r')))
            return false;
    }
    const QString path = EntryPath(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = EntryText(name, program, arguments);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // The finished text takes the entry's place here; a return before this point leaves an earlier
    // entry as it was.
    if (!file.commit())
        return false;
    // This has to follow the commit, since until then the path still names the earlier entry or
    // nothing.
    GiveToInvokingUser(path);
    return true;
}

bool AutostartEntry::Remove(const QString &name)
{
    const QString path = EntryPath(name);
    // exists() follows links and is false for a dangling one; the isSymLink() test lets such a
    // link be removed too.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

} // namespace platform
