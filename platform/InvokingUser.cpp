/*
 * When the program runs as root through pkexec, this finds the user who started it, redirects the
 * process's home and XDG folders, and hands files made by root back to that user. PKEXEC_UID gives
 * the user's number and the password database the group and home. Without a usable invoker, the
 * environment and the files' owners stay as they are.
 */
#include "platform/InvokingUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::optional<InvokingUser> PasswdEntry(uid_t uid)
{
    // getpwuid returns storage that a later call may overwrite, so the fields are copied out at
    // once.
    const passwd *entry = ::getpwuid(uid);
    if (!entry || !entry->pw_dir)
        return std::nullopt;
    return InvokingUser{uid, entry->pw_gid, QFile::decodeName(entry->pw_dir)};
}

} // namespace

std::optional<InvokingUser> InvokerOf(const QProcessEnvironment &environment, uid_t effectiveUid,
                                      const UserLookUp &lookUp)
{
    if (effectiveUid != 0 || !environment.contains(QStringLiteral("PKEXEC_UID")))
        return std::nullopt;
    bool number = false;
    const qulonglong uid = environment.value(QStringLiteral("PKEXEC_UID")).toULongLong(&number);
    // uid_t(-1) is no real user: chown reads it as "leave the owner unchanged".
    if (!number || uid == 0 || uid >= qulonglong(uid_t(-1)))
        return std::nullopt;
    std::optional<InvokingUser> user = lookUp(uid_t(uid));
    if (!user || !QFileInfo(user->home).isAbsolute() || QDir::cleanPath(user->home) == QLatin1String("/"))
        return std::nullopt;
    user->home = QDir::cleanPath(user->home);
    return user;
}

std::optional<InvokingUser> PkexecInvoker()
{
    return InvokerOf(QProcessEnvironment::systemEnvironment(), ::geteuid(), PasswdEntry);
}

QMap<QString, QString> InvokerEnvironment(const InvokingUser &user, const QString &rootHome,
                                          const QString &runtimeDir)
{
    // Settings are read and written in the user's home, while cache and data stay under root's.
    return {{QStringLiteral("HOME"), user.home},
            {QStringLiteral("XDG_CONFIG_HOME"), user.home + QStringLiteral("/.config")},
            {QStringLiteral("XDG_CACHE_HOME"), rootHome + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_DATA_HOME"), rootHome + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir}};
}

void AdoptInvokingUserFolders()
{
    const std::optional<InvokingUser> user = PkexecInvoker();
    if (!user)
        return;
    const std::optional<InvokingUser> root = PasswdEntry(0);
    const QString rootHome = root ? root->home : QStringLiteral("/root");
    // root's runtime folder: the session's when logind made one, else a
    // private one (Qt would warn about a missing or shared one).
    QString runtime = QStringLiteral("/run/user/0");
    struct stat info{};
    if (::stat("/run/user/0", &info) != 0 || info.st_uid != 0) {
        runtime = QStringLiteral("/tmp/runtime-root");
        ::mkdir("/tmp/runtime-root", 0700);
        // lstat does not follow a link, so only a real folder owned by root is accepted. Otherwise
        // runtime is emptied and the loop below leaves XDG_RUNTIME_DIR as it was.
        if (::lstat("/tmp/runtime-root", &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != 0)
            runtime.clear();
        else
            ::chmod("/tmp/runtime-root", 0700);
    }
    const QMap<QString, QString> variables = InvokerEnvironment(*user, rootHome, runtime);
    for (auto it = variables.begin(); it != variables.end(); ++it)
        if (!it.value().isEmpty())
            qputenv(it.key().toLatin1().constData(), QFile::encodeName(it.value()));
}

void GiveToUser(const QString &path, const InvokingUser &user)
{
    const QString home = QDir::cleanPath(user.home);
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The file itself, then each folder above it that root made, up to the home.
    while (current.startsWith(home + QLatin1Char('/'))) {
        struct stat info{};
        const QByteArray name = QFile::encodeName(current);
        // The climb ends at the first entry that is not root's. For "/home/ann/.config/a/b.ini",
        // with "a" made by root and ".config" ann's own, only "b.ini" and "a" change hands.
        if (::lstat(name.constData(), &info) != 0 || S_ISLNK(info.st_mode) || info.st_uid != 0)
            break;
        if (::lchown(name.constData(), user.uid, user.gid) != 0)
            break;
        current = QFileInfo(current).absolutePath();
    }
}

void GiveToInvokingUser(const QString &path)
{
    // The invoker is looked up once, on the first call, and kept for the life of the process.
    static const std::optional<InvokingUser> user = PkexecInvoker();
    if (user)
        GiveToUser(path, *user);
}

} // namespace platform
