// The HTML file list's text work from arbitrary UTF-16 units: a JavaScript
// string field is well-formed UTF-8, decodes back to its text and holds no
// "<", ">", "&", quote, line terminator or lone surrogate unescaped; a
// cleaned name keeps none of the unsafe characters; a folder record built
// from the units is well-formed UTF-8 of statement lines only, with no "<"
// or CR, and each of its string literals decodes back to exactly the fields
// it was built from.
//
// Input: one flag byte (bit 0 hash fields, bit 1 the folder's own fields),
// then UTF-16LE units cut into fields at U+FFFE: the path, the folder's
// kind and dates, five fields per file (name, kind, two dates, a hash) and
// last the subfolder numbers.
#include "ui/results/ExportRecordText.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// Reads back the body of a string literal as a JavaScript engine does.
QString DecodeJs(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        Require(c != QLatin1Char('"') && c != QLatin1Char('<') && c != QLatin1Char('>') && c != QLatin1Char('&'));
        Require(c.unicode() >= 0x20 && c.unicode() != 0x7F && c.unicode() != 0x2028 && c.unicode() != 0x2029);
        if (c.isHighSurrogate()) {
            Require(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
            out += c;
            out += text.at(++i);
            continue;
        }
        Require(!c.isLowSurrogate());
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        Require(i + 1 < text.size());
        const QChar next = text.at(++i);
        if (next == QLatin1Char('u')) {
            Require(i + 4 < text.size());
            bool ok = false;
            out += QChar(char16_t(text.mid(i + 1, 4).toUShort(&ok, 16)));
            Require(ok);
            i += 4;
        } else {
            Require(next == QLatin1Char('\\') || next == QLatin1Char('"'));
            out += next;
        }
    }
    return out;
}

// A line that opens with a string literal: its decoded text, and what
// follows the closing quote in `rest`.
QString TakeLiteral(const QString &line, QString &rest)
{
    Require(line.startsWith(QLatin1Char('"')));
    int i = 1;
    while (i < line.size() && line.at(i) != QLatin1Char('"'))
        i += line.at(i) == QLatin1Char('\\') ? 2 : 1;
    Require(i < line.size());
    rest = line.mid(i + 1);
    return DecodeJs(line.mid(1, i - 1));
}

QString Joined(const QStringList &fields)
{
    return fields.join(QLatin1Char('*'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool hashes = data[0] & 1;
    const bool folderFields = data[0] & 2;
    QString units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units += QChar(char16_t(data[i] | (data[i + 1] << 8)));

    // Behind a quote, so that a leading U+FEFF is not taken for a byte order
    // mark by the UTF-8 decoder.
    QByteArray quoted("\"");
    AppendJsStringField(quoted, units);
    const QString escaped = QString::fromUtf8(quoted);
    Require(escaped.toUtf8() == quoted);
    Require(DecodeJs(escaped.mid(1)) == units);
    // A name's text holds none of the record's marks and gives the name back.
    const QString nameText = ExportNameText(units);
    Require(!nameText.contains(QLatin1Char('*')) && !nameText.contains(QLatin1Char('\\')));
    Require(NameOfExportText(nameText) == units);

    const QStringList fields = units.split(QChar(0xFFFE));
    int next = 1;
    const auto field = [&] { return fields.value(next++); };
    FolderRecordText record(fields[0], hashes);
    QStringList expected{Joined({fields[0], QStringLiteral("0"), QString()})};
    if (folderFields) {
        ExportRowTexts folder{field(), field(), field(), {}};
        record.SetFolder(folder);
        expected[0] += Joined({folder.kind, folder.created, folder.modified});
        if (hashes)
            expected[0] += QStringLiteral("*--*--");
    }
    quint64 total = 0;
    while (fields.size() - next > 1) {
        const QString name = field();
        ExportRowTexts row{field(), field(), field(), {}};
        const QString hash = field();
        if (hashes && !hash.isEmpty())
            row.hashes = QStringList{hash, QString()};
        const quint64 fileSize = quint64(name.size()) * 0x9E3779B97F4A7C15ull;
        record.AddFile(name, fileSize, row);
        total += fileSize;
        QString line = Joined({name, QString::number(fileSize), row.kind, row.created, row.modified});
        if (hashes)
            line += row.hashes.isEmpty() ? QStringLiteral("*--*--") : QLatin1Char('*') + hash + QStringLiteral("*--");
        expected << line;
    }
    const QString subfolders = fields.value(next);
    record.Finish(subfolders);

    const QByteArray &bytes = record.Bytes();
    Require(!bytes.contains('<') && !bytes.contains('\r'));
    const QString text = QString::fromUtf8(bytes);
    Require(text.toUtf8() == bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Opening line, folder line, file lines or "0,", subfolders, "];", and
    // the blank line after the statement.
    const int files = expected.size() - 1;
    Require(lines.size() == 3 + expected.size() + (files == 0 ? 1 : 0) + 2);
    Require(lines.first() == QLatin1String("dirs[i++]=["));
    QString rest;
    for (int n = 0; n < expected.size(); ++n) {
        Require(TakeLiteral(lines[1 + n], rest) == expected[n]);
        const bool last = n > 0 && n == files;
        Require(rest == (last ? QLatin1Char(',') + QString::number(total) + QLatin1Char(',') : QStringLiteral(",")));
    }
    int at = 1 + expected.size();
    if (files == 0)
        Require(lines[at++] == QLatin1String("0,"));
    Require(TakeLiteral(lines[at++], rest) == subfolders && rest == QLatin1String(","));
    Require(lines[at] == QLatin1String("];") && lines[at + 1].isEmpty() && lines[at + 2].isEmpty());
    Require(record.Files() == files);
    return 0;
}
