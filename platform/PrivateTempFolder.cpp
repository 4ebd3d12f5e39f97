#include "platform/PrivateTempFolder.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QMutex gFolderMutex;
QByteArray gFolder;

// Deeper trees are not made by these programs; the bound keeps a planted
// chain of folders from exhausting descriptors or the stack.
constexpr int kMaxDepth = 64;

// Unlinks the non-folders below the open folder `dirFd` (which it closes);
// with removeFolders the emptied sub-folders go as well.
void ClearBelow(int dirFd, bool removeFolders, int depth)
{
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(::dirfd(dir), name, 0);
            continue;
        }
        if (depth >= kMaxDepth)
            continue;
        const int child = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0)
            continue;
        ClearBelow(child, removeFolders, depth + 1);
        if (removeFolders)
            ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

void ClearPath(const char *path, bool removeFolders)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        ClearBelow(fd, removeFolders, 0);
}

void RemoveFolderAtExit()
{
    if (gFolder.isEmpty())
        return;
    ClearPath(gFolder.constData(), true);
    ::rmdir(gFolder.constData());
}

} // namespace

QString PrivateTempFolder()
{
    QMutexLocker lock(&gFolderMutex);
    if (gFolder.isEmpty()) {
        // mkdtemp gives mode 0700 and a name nobody else can have taken.
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/sx-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            gFolder = pattern;
            std::atexit(RemoveFolderAtExit);
        }
    }
    return QFile::decodeName(gFolder);
}

void EmptyFolderTree(const QString &folder)
{
    if (!folder.isEmpty())
        ClearPath(QFile::encodeName(folder).constData(), false);
}

} // namespace platform
