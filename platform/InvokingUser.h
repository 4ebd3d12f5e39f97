// A program that pkexec started as root for a user (the drive list's
// "Start as Administrator" button, the menu entries' action): it keeps that
// user's settings, desktop and documents, and what it writes into that
// user's configuration folder stays the user's.
#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace platform {

struct InvokingUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
};

// The user pkexec names (PKEXEC_UID) when this process runs as root
// (`effectiveUid` 0) for another user with a home folder; `lookUp` gives a
// user's group and home (getpwuid by default).
using UserLookUp = std::function<std::optional<InvokingUser>(uid_t)>;
std::optional<InvokingUser> InvokerOf(const QProcessEnvironment &environment, uid_t effectiveUid,
                                      const UserLookUp &lookUp);
// InvokerOf this process (its environment and effective user).
std::optional<InvokingUser> PkexecInvoker();

// The environment a program started by pkexec for `user` runs in: HOME and
// XDG_CONFIG_HOME the user's (the settings, the user's folders), caches,
// data and the runtime folder root's own (`rootHome`, `runtimeDir`), so that
// nothing root-owned lands there.
QMap<QString, QString> InvokerEnvironment(const InvokingUser &user, const QString &rootHome,
                                          const QString &runtimeDir);

// Called first by every desktop program, before a settings store or the
// display is opened: under pkexec for a user, the environment above.
void AdoptInvokingUserFolders();

// A file (or folder) written as root for the invoking user inside that
// user's home is given to the user, with the folders above it up to the
// home that root made. Nothing without an invoker, or outside the home.
void GiveToInvokingUser(const QString &path);
void GiveToUser(const QString &path, const InvokingUser &user);

} // namespace platform
