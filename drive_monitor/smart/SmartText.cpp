/*
 * Text helpers for smartctl reports: SplitSmartLines cuts the output into lines, LineValue and
 * LastPart pick a trimmed value from one, and Fit limits it to a byte width.
 */
#include "drive_monitor/smart/SmartText.h"

namespace monitor {

namespace {

QString LastOf(const QStringList &parts)
{
    return parts.isEmpty() ? QString() : parts.constLast().trimmed();
}

} // namespace

SmartLines SplitSmartLines(const QByteArray &output)
{
    SmartLines lines;
    int start = 0;
    while (start < output.size()) {
        int end = output.indexOf('\n', start);
        // A last line without a newline still counts; a final newline adds no empty line.
        if (end < 0)
            end = output.size();
        int length = end - start;
        if (length > 0 && output.at(end - 1) == '\r')
            --length;
        lines.append(QString::fromUtf8(output.constData() + start, length));
        start = end + 1;
    }
    return lines;
}

QString LineValue(const QString &line)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return line.trimmed();
    // Splitting only what follows the first colon makes "Serial Number:" give an empty text, not
    // the key. With more colons the last part wins.
    return LastOf(line.mid(colon + 1).split(QLatin1Char(':'), Qt::SkipEmptyParts));
}

QString LastPart(const QString &line, QLatin1String separator)
{
    return LastOf(line.split(separator, Qt::SkipEmptyParts));
}

QString LastPart(const QString &line, QChar separator)
{
    return LastOf(line.split(separator, Qt::SkipEmptyParts));
}

QString Fit(const QString &text, int widthBytes)
{
    const int room = widthBytes - 1;
    // A UTF-16 unit never takes more than three bytes of UTF-8.
    if (text.size() * 3 <= room)
        return text;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= room)
        return text;
    // With room 127 and a two-byte character at bytes 126 and 127, cut moves back to 126 and the
    // character is dropped whole.
    int cut = room;
    while (cut > 0 && (quint8(utf8.at(cut)) & 0xC0) == 0x80)
        --cut; // back to the first byte of the character that does not fit
    return QString::fromUtf8(utf8.constData(), cut);
}

} // namespace monitor
