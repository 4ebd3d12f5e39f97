// Text helpers of the smartctl readers: lines as a text reader gives them and
// the "key: value" rules of smartctl's report.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace monitor {

using SmartLines = QStringList;

// The report's lines (UTF-8) without "\n" or "\r\n"; no extra empty line
// after a final line break.
SmartLines SplitSmartLines(const QByteArray &output);

// The value of "Key:   value": the last non-empty part after the first
// colon, trimmed ("Key:" alone gives an empty value; a value with a colon
// keeps its part after the last one).
QString LineValue(const QString &line);

// The last non-empty part of `line` split at `separator`, trimmed.
QString LastPart(const QString &line, QLatin1String separator);
QString LastPart(const QString &line, QChar separator);

// `text` cut to fit a field of `widthBytes` bytes with its terminating byte:
// at most widthBytes - 1 bytes of UTF-8, never inside a character.
QString Fit(const QString &text, int widthBytes);

} // namespace monitor
