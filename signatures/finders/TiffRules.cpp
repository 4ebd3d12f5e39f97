#include "signatures/finders/TiffRules.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"

#include <cstring>

TiffReader::TiffReader(const SizeFinderCall &c, quint32 sectors)
    : call(c), window_(c, quint64(sectors) * c.engine.SectorBytes()),
      windowBytes_(quint64(sectors) * c.engine.SectorBytes())
{
}

bool TiffReader::Open()
{
    if (!window_.LoadAt(0) || !window_.Holds(0, 16))
        return false;
    if (std::memcmp(window_.At(0), "II*\0", 4) == 0)
        bigEndian = false;
    else if (std::memcmp(window_.At(0), "MM\0*", 4) == 0)
        bigEndian = true;
    else
        return false;
    return true;
}

bool TiffReader::IsIiqFile() const
{
    return window_.Holds(8, 8) && std::memcmp(window_.At(8), "IIIICwaR", 8) == 0;
}

bool TiffReader::IsLittleEndianTiff() const
{
    return window_.Holds(0, 4) && std::memcmp(window_.At(0), "II*\0", 4) == 0;
}

bool TiffReader::Has(quint64 offset, quint64 length) const
{
    const quint64 begin = window_.Begin();
    return offset >= begin && length < windowBytes_ && offset - begin < windowBytes_ - length
           && window_.Holds(offset, length);
}

quint16 TiffReader::U16(quint64 offset) const
{
    if (!Has(offset, 2))
        return 0;
    return bigEndian ? ReadBigEndian16(window_.At(offset)) : ReadLittleEndian16(window_.At(offset));
}

quint32 TiffReader::U32(quint64 offset) const
{
    if (!Has(offset, 4))
        return 0;
    return bigEndian ? ReadBigEndian32(window_.At(offset)) : ReadLittleEndian32(window_.At(offset));
}

bool TiffReader::ValueThrough(quint64 offset, quint32 sectors, quint32 *value) const
{
    SourceWindow w(call, quint64(sectors) * call.engine.SectorBytes());
    if (!w.LoadAt(offset) || !w.Holds(offset, 4))
        return false;
    *value = bigEndian ? ReadBigEndian32(w.At(offset)) : ReadLittleEndian32(w.At(offset));
    return true;
}

quint32 TiffTypeBytes(quint16 type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

void TiffCameraTexts::Take(const TiffReader &r, const TiffEntry &e)
{
    if (e.tag != 271 && e.tag != 272 && e.tag != 306)
        return;
    const quint64 length = e.Length();
    if (length == 0 || !e.hasValue)
        return;
    const quint64 at = e.ValueOffset();
    const bool inWindow = r.Has(at, length);
    if (e.tag == 306) {
        if (inWindow)
            date = QByteArray(reinterpret_cast<const char *>(r.At(at)), int(length));
        return;
    }
    seen = true;
    if (e.tag == 271) {
        if (length - 1 < 128 && inWindow) {
            std::memset(maker, 0, sizeof maker);
            std::memcpy(maker, r.At(at), size_t(length - 1));
            if (length - 1 < sizeof maker)
                maker[length - 1] = ' ';
            this->length = quint32(length);
        }
    } else if (this->length + length < 128 && inWindow) {
        std::memcpy(maker + this->length, r.At(at), size_t(length));
        this->length += quint32(length);
    }
    samsung = std::strncmp(maker, "SAMSUNG", 7) == 0;
}

QString TiffCameraTexts::MakerText() const
{
    if (!seen || length < 1 || length > 127)
        return QString();
    return QString::fromLatin1(maker, int(qstrnlen(maker, sizeof maker)));
}

bool TiffCameraTexts::MakerBegins(const char *text) const
{
    return MakerText().startsWith(QLatin1String(text));
}

void TiffFindings::Finish(const SizeFinderCall &call)
{
    FoundEntry &e = *call.entry;
    if (!camera.date.isEmpty())
        SetContentTime(e, ContentTimeOfDateText(camera.date.constData(), size_t(camera.date.size())));
    QString &detail = call.engine.RawFileDetailText;
    detail.append(camera.MakerText());
    AppendDimensionText(detail, width, height);
    FinishDetailText(detail, call.startSector);
    quint32 *x = extents.values;
    if (x[0] == 0)
        x[1] = size;
    if (size == 0 && (x[1] != 0 || x[3] != 0))
        size = extents.LongerPictureEnd();
    e.size = size;
    extents.StoreIn(e);
}

bool LastStripSize(const TiffReader &r, quint32 resolutionOffset, quint32 byteCountsOffset, quint32 *size)
{
    quint32 count = 0, offset = 0;
    if (!r.ValueThrough(quint64(resolutionOffset) - 4, 1, &count)
        || !r.ValueThrough(quint64(byteCountsOffset) - 4, 1, &offset))
        return false;
    *size = offset + count;
    return true;
}
