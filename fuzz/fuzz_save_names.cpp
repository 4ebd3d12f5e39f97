// Names of recovered files from arbitrary UTF-16 units: under either rule a
// cleaned name is one safe component (no "/" or NUL, never "", "." or "..",
// at most 255 UTF-8 bytes), under the Windows rule also without \ : * ? " < >
// | or control characters and with no trailing dot or space, and cleaning
// it again changes nothing; archive entry names
// built from such components have no empty, "." or ".." component and never
// repeat.
#include "saving/SaveNames.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckComponent(const QString &c)
{
    Require(!c.isEmpty() && c != QLatin1String(".") && c != QLatin1String(".."));
    Require(!c.contains(QLatin1Char('/')) && !c.contains(QChar(0)));
    Require(c.toUtf8().size() <= kMaxTargetNameBytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units += QChar(char16_t(data[i] | (data[i + 1] << 8)));

    const QString name = SafeName(units, quint32(size));
    CheckComponent(name);
    Require(SafeName(name) == name);
    CheckComponent(PrefixedName(QStringLiteral("Copy123_"), name));
    const QString windows = SafeName(units, quint32(size), NameRule::Windows);
    CheckComponent(windows);
    Require(SafeName(windows, 0, NameRule::Windows) == windows);
    for (const QChar c : windows)
        Require(!IsReplacedCharacter(c.unicode(), NameRule::Windows));
    Require(!windows.endsWith(QLatin1Char('.')) && !windows.endsWith(QLatin1Char(' ')));
    const QString copy = PrefixedName(QStringLiteral("Copy123_"), windows, NameRule::Windows);
    CheckComponent(copy);
    Require(!copy.endsWith(QLatin1Char('.')) && !copy.endsWith(QLatin1Char(' ')));

    // The same units as a folder path split at U+0001, the last part the file.
    const QStringList parts = units.split(QChar(1));
    ZipNameBook book;
    const QString folder = ZipNameBook::FolderPath(parts.mid(0, parts.size() - 1));
    book.NewFolderEntries(folder);
    const QString first = book.FileEntry(folder, SafeName(parts.last()));
    const QString second = book.FileEntry(folder, SafeName(parts.last()));
    Require(first != second);
    for (const QString &entry : {first, second}) {
        Require(!entry.startsWith(QLatin1Char('/')));
        for (const QString &c : entry.split(QLatin1Char('/')))
            CheckComponent(c);
    }
    return 0;
}
