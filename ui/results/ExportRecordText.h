// The text work of the HTML file list, on QtCore alone: a field escaped for
// a double-quoted JavaScript string inside an HTML script block, a name
// cleaned of the characters the list never shows, and one folder's record
// (a JavaScript array statement) built field by field as UTF-8.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

// Appends `field` to `out` as UTF-8, escaped for a double-quoted JavaScript
// string inside an HTML script block: backslash and quote escaped, and "<",
// ">", "&", control characters, U+2028, U+2029 and unpaired surrogates as
// \uXXXX. The string decodes to `field` unchanged, can never end the string
// or the block, and is always well-formed UTF-8.
void AppendJsStringField(QByteArray &out, QStringView field);

// A name as the exports write it: the name itself, but for the record's
// field mark "*", the path mark "\\" and "%", written %2A, %5C and %25
// (the lists' script shows them as they were). "lost+found" stays
// "lost+found".
QString ExportNameText(const QString &name);
// The name that ExportNameText wrote as `text`.
QString NameOfExportText(const QString &text);

// The texts of one row of a record, unescaped.
struct ExportRowTexts
{
    QString kind;
    QString created;
    QString modified;
    // With hash fields only: the entry's hash texts (an empty one is written
    // "--"); none writes two "--" fields.
    QStringList hashes;
};

// One folder's record, every text field escaped:
//   dirs[i++]=[
//   "<path>*0*<kind>*<created>*<modified>[*--*--]",
//   "<name>*<size>*<kind>*<created>*<modified>[*<hash>...]",   (each file)
//   ... the last file's line ends ",<sum of the sizes>," instead of ","
//   0,                                                         (no files)
//   "<subfolder numbers>",
//   ];
// The folder's own fields are left out when it has no entry of its own.
// The bytes gather in Bytes() until taken, so that a long record can be
// written out in parts.
class FolderRecordText
{
public:
    FolderRecordText(QStringView path, bool hashes);

    // Before the first file only.
    void SetFolder(const ExportRowTexts &folder);
    void AddFile(QStringView name, quint64 size, const ExportRowTexts &texts);
    // Ends the record; nothing may be added after it.
    void Finish(QStringView subfolders);

    QByteArray &Bytes() { return m_Bytes; }
    int Files() const { return m_Files; }

private:
    void CloseFolderLine();
    void AppendRowTexts(const ExportRowTexts &texts, bool fileHashes);

    QByteArray m_Bytes;
    bool m_Hashes;
    bool m_FolderLineOpen = true;
    bool m_FileLineOpen = false;
    int m_Files = 0;
    quint64 m_Total = 0;
};
