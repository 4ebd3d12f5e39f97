// Size finders of accounting files: the backup file, whose header names the
// company file it was made from, and the company file in its two forms.
#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/WindowValues.h"

namespace {

// The backup's length sits at 55; the stored path of the company file ends
// at a fixed 8-byte marker, and its last component, without the company
// file's ending, describes the backup.
bool GetQbbSize(const SizeFinderCall &call)
{
    if (FinderStopped())
        return false;
    const quint64 sector = call.engine.SectorBytes();
    SourceWindow w(call, sector);
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\x45\x86\0\0\x06\0", 6) || !w.Holds(55, 4))
        return false;
    const qint64 marker = w.FindInBuffer(71, qMin<quint64>(sector, w.End()), "\0\x45\x86\x04\0\x04\0\x01", 8);
    if (marker < 0)
        return false;
    const quint64 p = quint64(marker);
    QString path;
    for (quint64 at = 71; at + 1 < p; ++at)
        if (*w.At(at) != 0)
            path += QLatin1Char(char(*w.At(at)));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path.remove(QStringLiteral(".QBW"), Qt::CaseInsensitive);
    path.remove(QStringLiteral(".QB"), Qt::CaseInsensitive);
    QString &detail = call.engine.RawFileDetailText;
    detail = path.section(QLatin1Char('/'), -1);
    FinishDetailText(detail, call.startSector);
    call.entry->size = quint64(Le32At(w, 55)) + p + 13;
    return true;
}

// The company file: a page count at 52 and the company's name at 7313, or,
// in the newer form, a count of 4 KiB pages at 28.
bool GetQbbDataSize(const SizeFinderCall &call)
{
    SourceWindow w(call, 10 * 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0))
        return false;
    RawFileSys &raw = call.engine;
    if (w.InBuffer(3, "\0\x56\0\0\0\x01\0\0", 8)) {
        call.entry->size = (quint64(Le32At(w, 52)) + 1) * 1024;
        if (!FinderStopped()) {
            // The name runs to the first eight zero bytes, 64 characters at most.
            QString name;
            for (quint64 at = 7313; name.size() < 64 && !w.InBuffer(at, "\0\0\0\0\0\0\0\0", 8)
                                    && at < w.LoadLimit();
                 ++at) {
                // Past what could be read there are zeros.
                const char c = w.Holds(at, 1) ? char(*w.At(at)) : '\0';
                if (c != 0)
                    name += QLatin1Char(c);
            }
            raw.RawFileDetailText = name;
        }
    } else if (w.InBuffer(20, "\x5E\xBA\x7A\xDA", 4)) {
        call.entry->size = quint64(Le32At(w, 28)) * 4096;
    } else {
        return false;
    }
    FinishDetailText(raw.RawFileDetailText, call.startSector);
    return true;
}

} // namespace

void RegisterAccountingFinders(SizeFinderRegistry &registry)
{
    registry.Register(99, GetQbbSize);
    registry.Register(124, GetQbbDataSize);
    registry.Register(125, GetQbbDataSize);
}
