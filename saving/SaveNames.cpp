/*
 * Hands out the entry names of one zip archive, with folders and files sharing one set of used
 * names until Clear empties it.
 */
#include "saving/SaveNames.h"

QString ZipNameBook::FolderPath(const QStringList &folders)
{
    QString path;
    for (const QString &f : folders)
        path += SafeName(f) + QLatin1Char('/');
    return path;
}

QStringList ZipNameBook::NewFolderEntries(const QString &folderPath)
{
    QStringList out;
    int from = 0;
    for (;;) {
        const int slash = folderPath.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            break;
        // "A/B/" yields "A/" and then "A/B/"; text after the last slash is ignored.
        const QString entry = folderPath.left(slash + 1);
        if (!m_used.contains(entry)) {
            m_used.insert(entry);
            out << entry;
        }
        from = slash + 1;
    }
    return out;
}

QString ZipNameBook::FileEntry(const QString &folderPath, const QString &cleanedName)
{
    QString name = cleanedName;
    // The slash variant keeps a file off a folder's path. Numbering restarts from cleanedName, so
    // prefixes never pile up.
    for (quint32 n = 1; m_used.contains(folderPath + name) || m_used.contains(folderPath + name + QLatin1Char('/'));
         ++n)
        name = PrefixedName(QStringLiteral("Copy%1_").arg(n), cleanedName);
    m_used.insert(folderPath + name);
    return folderPath + name;
}

void ZipNameBook::Clear()
{
    m_used.clear();
}
