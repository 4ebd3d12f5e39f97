#include "core/ProgressFormat.h"

namespace progressformat {

int Placeholders(const QString &format)
{
    int placeholders = 0;
    if (format.contains(QLatin1String("%v")))
        placeholders |= HasValue;
    if (format.contains(QLatin1String("%p")))
        placeholders |= HasPercent;
    if (format.contains(QLatin1String("%m")))
        placeholders |= HasMaximum;
    return placeholders;
}

QString Fill(QString format, int placeholders, double value, double percent, double count, int decimals)
{
    if (placeholders & HasValue)
        format.replace(QLatin1String("%v"), QString::number(value, 'f', decimals));
    if (placeholders & HasPercent)
        format.replace(QLatin1String("%p"), QString::number(percent, 'f', decimals));
    if (placeholders & HasMaximum)
        format.replace(QLatin1String("%m"), QString::number(count, 'f', decimals));
    return format;
}

} // namespace progressformat
