// The text format of the progress rings: "%v" the value, "%p" the
// percentage, "%m" the count of the range, each with a given number of
// digits after the point.
#pragma once

#include <QString>

namespace progressformat {

// Which placeholders a format holds.
enum Placeholder { HasValue = 1, HasPercent = 2, HasMaximum = 4 };

int Placeholders(const QString &format);

// `format` with the placeholders that `placeholders` names filled, in the
// order %v, %p, %m.
QString Fill(QString format, int placeholders, double value, double percent, double count, int decimals);

} // namespace progressformat
