/*
 * Turns UTF-16 text into bytes that a script can read back, and assembles one folder's record from
 * them. The constructor opens the folder line with the path, SetFolder may complete it, AddFile
 * appends file lines, and Finish writes the size total and the subfolder numbers. Two flags
 * remember which line is still open, so the next call knows what to end or separate first. Texts
 * passed in by the caller go through AppendJsStringField, while the marks and numbers between them
 * are written directly.
 */
#include "ui/results/ExportRecordText.h"

namespace {

// Indexed with four bits at a time, highest first: the less-than sign is 0x003C, so the digits are
// 0, 0, 3 and c.
const char kHexDigits[] = "0123456789abcdef";

// "\u" and four hex digits at `p`; returns the end.
char *WriteEscape(char *p, char16_t u)
{
    *p++ = '\\';
    *p++ = 'u';
    *p++ = kHexDigits[(u >> 12) & 0xF];
    *p++ = kHexDigits[(u >> 8) & 0xF];
    *p++ = kHexDigits[(u >> 4) & 0xF];
    *p++ = kHexDigits[u & 0xF];
    return p;
}

// Plain is written as one to three UTF-8 bytes, Pair takes two units and gives four bytes,
// AfterBackslash is the character behind a backslash, and Escaped is the six-byte form of
// WriteEscape.
enum class JsUnit { Plain, Pair, AfterBackslash, Escaped };

// How the unit at `i` goes into a JavaScript string field; Pair for a high
// surrogate with its low one after it.
JsUnit ClassifyUnit(const char16_t *units, qsizetype i, qsizetype n)
{
    const char16_t u = units[i];
    if (u < 0x80) {
        if (u == u'\\' || u == u'"')
            return JsUnit::AfterBackslash;
        // A raw line break would end the string literal, and a closing script tag inside a name
        // would end the HTML block, so neither may appear as it is.
        if (u < 0x20 || u == 0x7F || u == u'<' || u == u'>' || u == u'&')
            return JsUnit::Escaped;
        return JsUnit::Plain;
    }
    // The bound is tested before the next unit is read. A high surrogate without its partner has
    // no valid UTF-8 form and goes out as an escape.
    if (QChar::isHighSurrogate(u))
        return i + 1 < n && QChar::isLowSurrogate(units[i + 1]) ? JsUnit::Pair : JsUnit::Escaped;
    // A low surrogate seen here is unpaired, because the caller steps over the second half of a
    // pair. U+2028 and U+2029 count as line ends in string literals for older JavaScript engines.
    if (QChar::isLowSurrogate(u) || u == 0x2028 || u == 0x2029)
        return JsUnit::Escaped;
    return JsUnit::Plain;
}

const QByteArray kNoHash("--");

} // namespace

void AppendJsStringField(QByteArray &out, QStringView field)
{
    const char16_t *units = field.utf16();
    const qsizetype n = field.size();
    if (n == 0)
        return;
    // At most six bytes per unit (an escape); a pair takes four for two.
    const int start = out.size();
    out.resize(start + int(n) * 6);
    // Taken after the resize, which may move the buffer. The unused rest is cut off at the end.
    char *const begin = out.data() + start;
    char *p = begin;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        switch (ClassifyUnit(units, i, n)) {
        case JsUnit::Escaped:
            p = WriteEscape(p, u);
            break;
        case JsUnit::AfterBackslash:
            *p++ = '\\';
            *p++ = char(u);
            break;
        case JsUnit::Pair: {
            // The increment consumes the low surrogate too. D83D DE00 becomes U+1F600 and is
            // written as F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, units[++i]);
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
            break;
        }
        case JsUnit::Plain:
            // The ranges follow UTF-8: U+00E9 gives the two bytes C3 A9, U+20AC the three bytes E2
            // 82 AC.
            if (u < 0x80) {
                *p++ = char(u);
            } else if (u < 0x800) {
                *p++ = char(0xC0 | (u >> 6));
                *p++ = char(0x80 | (u & 0x3F));
            } else {
                *p++ = char(0xE0 | (u >> 12));
                *p++ = char(0x80 | ((u >> 6) & 0x3F));
                *p++ = char(0x80 | (u & 0x3F));
            }
            break;
        }
    }
    out.resize(start + int(p - begin));
}

QString ExportNameText(const QString &name)
{
    QString text;
    text.reserve(name.size());
    for (const QChar c : name) {
        // The percent sign is coded as well, so that decoding is unambiguous: a name that really
        // contains %2A is written %252A.
        switch (c.unicode()) {
        case u'%': text += QLatin1String("%25"); break;
        case u'*': text += QLatin1String("%2A"); break;
        case u'\\': text += QLatin1String("%5C"); break;
        default: text += c; break;
        }
    }
    return text;
}

QString NameOfExportText(const QString &text)
{
    QString name;
    name.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Near the end of the text this view is shorter than two units, so a trailing "%2" is
        // copied unchanged. Other codes, such as %41, are copied too.
        const QStringView code = QStringView(text).mid(i + 1, 2);
        QChar coded;
        if (c == QLatin1Char('%') && code.size() == 2)
            coded = code == QLatin1String("25")   ? QLatin1Char('%')
                    : code == QLatin1String("2A") ? QLatin1Char('*')
                    : code == QLatin1String("5C") ? QLatin1Char('\\')
                                                  : QChar();
        if (!coded.isNull()) {
            name += coded;
            // Skipping the two digits keeps the result from being decoded twice: %252A becomes %2A
            // and not a star.
            i += 2;
        } else {
            name += c;
        }
    }
    return name;
}

FolderRecordText::FolderRecordText(QStringView path, bool hashes) : m_Hashes(hashes)
{
    m_Bytes.reserve(256);
    m_Bytes += "dirs[i++]=[\n\"";
    AppendJsStringField(m_Bytes, path);
    m_Bytes += "*0*";
}

void FolderRecordText::AppendRowTexts(const ExportRowTexts &texts, bool fileHashes)
{
    AppendJsStringField(m_Bytes, texts.kind);
    m_Bytes += '*';
    AppendJsStringField(m_Bytes, texts.created);
    m_Bytes += '*';
    AppendJsStringField(m_Bytes, texts.modified);
    if (!m_Hashes)
        return;
    // A folder, or a file without hash texts, still gets two fields, so its row has the columns of
    // a row with two hashes.
    if (!fileHashes || texts.hashes.isEmpty()) {
        m_Bytes += "*--*--";
        return;
    }
    for (const QString &hash : texts.hashes) {
        m_Bytes += '*';
        if (hash.isEmpty())
            m_Bytes += kNoHash;
        else
            AppendJsStringField(m_Bytes, hash);
    }
}

void FolderRecordText::SetFolder(const ExportRowTexts &folder)
{
    // Once the folder line is closed this call does nothing, so a second SetFolder or one after
    // AddFile cannot break the record.
    if (!m_FolderLineOpen)
        return;
    AppendRowTexts(folder, false);
    CloseFolderLine();
}

void FolderRecordText::CloseFolderLine()
{
    if (!m_FolderLineOpen)
        return;
    m_Bytes += "\",\n";
    m_FolderLineOpen = false;
}

void FolderRecordText::AddFile(QStringView name, quint64 size, const ExportRowTexts &texts)
{
    CloseFolderLine();
    // The previous file's comma is written only now, because the last file's line must end with
    // the total instead.
    if (m_FileLineOpen)
        m_Bytes += ",\n";
    m_Bytes += '"';
    AppendJsStringField(m_Bytes, name);
    m_Bytes += '*';
    m_Bytes += QByteArray::number(size);
    m_Bytes += '*';
    AppendRowTexts(texts, true);
    m_Bytes += '"';
    m_FileLineOpen = true;
    m_Total += size;
    ++m_Files;
}

void FolderRecordText::Finish(QStringView subfolders)
{
    CloseFolderLine();
    if (m_FileLineOpen) {
        // With files of 10 and 20 bytes the last line ends in ,30, and a folder without files gets
        // a line with 0 in the same place.
        m_Bytes += ',';
        m_Bytes += QByteArray::number(m_Total);
        m_Bytes += ",\n";
        m_FileLineOpen = false;
    } else {
        m_Bytes += "0,\n";
    }
    m_Bytes += '"';
    AppendJsStringField(m_Bytes, subfolders);
    m_Bytes += "\",\n];\n\n";
}
