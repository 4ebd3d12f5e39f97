// Names of recovered files and folders. Found names are outside input (any
// UTF-16 a damaged directory holds); what leaves here is always one safe
// path component of this system: no "/" or NUL, never "", "." or "..", at
// most 255 UTF-8 bytes, and cleaning a cleaned name changes nothing.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The longest name this system's file systems store, in UTF-8 bytes.
constexpr int kMaxTargetNameBytes = 255;

// The found name (up to its first NUL, at most 255 units) with each of the
// 31 characters users know to become "-" replaced by "-", control characters
// and unpaired surrogates too; a name of dots only becomes as many "-"; an
// empty name "Unnamed-<id>". Then shortened to 255 UTF-8 bytes, the stem cut
// at a character boundary and the extension kept.
QString SafeName(const QString &name, quint32 id = 0);
QString SafeName(const char16_t *name, quint32 id = 0);

// True for the characters SafeName replaces by "-" regardless of context.
bool IsReplacedCharacter(char16_t c);

// `prefix` + `name` (a cleaned name), shortened like SafeName so the result
// still fits: "Copy2_" + a 255-byte name loses the end of its stem.
QString PrefixedName(const QString &prefix, const QString &name);

// `name` shortened to at most `maxBytes` UTF-8 bytes: the stem is cut at a
// character boundary and the extension (from the last ".") kept when it is
// not itself too long.
QString FitName(const QString &name, int maxBytes = kMaxTargetNameBytes);

// Entry names of one zip archive: "/"-separated, every component cleaned,
// each folder entry once, a repeated file path numbered "Copy<n>_<name>".
class ZipNameBook
{
public:
    // The cleaned folder path ("A/B/", empty at the top) of found folder names.
    static QString FolderPath(const QStringList &folders);
    // The folder entries still to add for `folderPath` (each ancestor once,
    // outermost first), recorded as added.
    QStringList NewFolderEntries(const QString &folderPath);
    // A file entry name below `folderPath` not used before in this archive.
    QString FileEntry(const QString &folderPath, const QString &cleanedName);
    void Clear();

private:
    QSet<QString> m_used;
};
