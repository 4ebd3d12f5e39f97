/*
 * Keeps six texts in fixed slices of one flat byte record and turns the record into query items.
 * Writer and reader take offset and size from the same table through TicketFieldAt, so a change to
 * the table moves both together. The query builder goes through the reader field by field and
 * inherits its handling of a null record. The caller owns the record.
 */
#include "core/SupportTicket.h"

#include <QByteArray>

#include <cstring>

namespace {

constexpr TicketFieldPlace kPlaces[kTicketFieldCount] = {
    {0, 32, "os"},           {32, 256, "scantype"},    {288, 128, "devicetype"},
    {416, 1024, "devicename"}, {1440, 256, "devicesize"}, {1696, 128, "filesystem"},
};
static_assert(kPlaces[kTicketFieldCount - 1].offset + kPlaces[kTicketFieldCount - 1].size == kTicketBlockBytes,
              "the fields fill the record");

} // namespace

const TicketFieldPlace &TicketFieldAt(TicketField field)
{
    return kPlaces[int(field)];
}

void WriteTicketField(quint8 *block, TicketField field, const QString &text)
{
    if (!block)
        return;
    const TicketFieldPlace &place = TicketFieldAt(field);
    std::memset(block + place.offset, 0, size_t(place.size));
    const QByteArray utf8 = text.toUtf8();
    // Strictly shorter, so one zero byte from the memset always remains: the 32-byte "os" field
    // takes at most 31 bytes.
    if (utf8.size() < place.size)
        std::memcpy(block + place.offset, utf8.constData(), size_t(utf8.size()));
}

QString ReadTicketField(const quint8 *block, TicketField field)
{
    if (!block)
        return QString();
    const TicketFieldPlace &place = TicketFieldAt(field);
    const char *start = reinterpret_cast<const char *>(block + place.offset);
    const void *nul = std::memchr(start, 0, size_t(place.size));
    // Without a NUL the whole field is the text.
    const int length = nul ? int(static_cast<const char *>(nul) - start) : place.size;
    return QString::fromUtf8(start, length);
}

QUrlQuery TicketQuery(const quint8 *block)
{
    QUrlQuery query;
    for (int i = 0; i < kTicketFieldCount; ++i) {
        const TicketField field = TicketField(i);
        query.addQueryItem(QLatin1String(TicketFieldAt(field).queryKey), ReadTicketField(block, field));
    }
    return query;
}
