#include "signatures/finders/FinderOutputs.h"

#include "model/FoundEntry.h"

#include "core/TimeConverters.h"
#include "platform/FileTime.h"

#include <cstring>

quint64 ContentTimeOfDateText(const char *text, size_t length)
{
    QString digits;
    for (size_t i = 0; i < length && i < 32 && text[i] != 0; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '-' && c != ':')
            digits.append(QLatin1Char(c));
    }
    SystemTime fields;
    ParseDigitDateTime(fields, digits);
    quint64 fileTime = 0;
    if (!platform::SystemTimeToFileTime(fields, &fileTime))
        fileTime = 0;
    return fileTime + kContentTimeShift;
}

void AppendDimensionText(QString &detail, quint64 width, quint64 height)
{
    if (width < 1 || width > 9999 || height < 1 || height > 9999)
        return;
    if (!detail.isEmpty())
        detail.append(QLatin1Char('-'));
    detail.append(QString::number(width) + QLatin1Char('x') + QString::number(height));
}

void FinishDetailText(QString &detail, qint64 startSector)
{
    if (!detail.isEmpty())
        detail.append(QLatin1Char('-') + QString::number(startSector));
}

void PictureExtents::StoreIn(FoundEntry &entry) const
{
    if (entry.extent)
        std::memcpy(entry.extent->values, values, sizeof values);
}
