#include "saving/SaveNames.h"

namespace {

constexpr char16_t kReplaced[] = u"`~!@#$%^&*()_+=|:;<>,?/{}'\"[]\\\uFFFD";

int Utf8Bytes(const QString &s)
{
    return s.toUtf8().size();
}

// Cuts `s` to at most `maxBytes` UTF-8 bytes without splitting a surrogate pair.
QString CutToBytes(const QString &s, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < s.size()) {
        const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate();
        const int units = pair ? 2 : 1;
        const int n = Utf8Bytes(s.mid(i, units));
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += units;
    }
    return s.left(i);
}

} // namespace

bool IsReplacedCharacter(char16_t c)
{
    for (const char16_t r : kReplaced)
        if (r != 0 && r == c)
            return true;
    return false;
}

QString FitName(const QString &name, int maxBytes)
{
    if (Utf8Bytes(name) <= maxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString extension = name.mid(dot);
        const int extensionBytes = Utf8Bytes(extension);
        // Keep the extension when a stem of at least one character remains.
        if (extensionBytes + 4 <= maxBytes) {
            const QString stem = CutToBytes(name.left(dot), maxBytes - extensionBytes);
            if (!stem.isEmpty())
                return stem + extension;
        }
    }
    return CutToBytes(name, maxBytes);
}

QString SafeName(const QString &input, quint32 id)
{
    QString name = input;
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    name.truncate(255);
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            out += c;
            out += name.at(++i);
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u < 0x20 || u == 0x7F || IsReplacedCharacter(u))
            out += QLatin1Char('-');
        else
            out += c;
    }
    if (out.isEmpty())
        return QStringLiteral("Unnamed-%1").arg(id);
    bool dotsOnly = true;
    for (const QChar c : out)
        dotsOnly &= c == QLatin1Char('.');
    if (dotsOnly)
        out.fill(QLatin1Char('-'));
    out = FitName(out);
    // A cut can only shorten; a stem of dots cut before its extension is
    // still a name, so no second pass is needed for idempotence.
    return out;
}

QString SafeName(const char16_t *name, quint32 id)
{
    if (!name)
        return SafeName(QString(), id);
    int n = 0;
    while (n < 255 && name[n] != 0)
        ++n;
    return SafeName(QString::fromUtf16(name, n), id);
}

QString PrefixedName(const QString &prefix, const QString &name)
{
    return FitName(prefix + name);
}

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
