#include "photo_repair/raw_previews/RawRoutes.h"

#include "photo_repair/engine/JpgRepair.h"

namespace {

// The built-in rows, in comparison order: CR2, CR3, NRW, ARW, NEF, SR2, SRF,
// TIFF and TIF, CRW, PEF, ORF, RAF, RW2, DNG, ERF, MRW, SRW, RAW, BAY. Each
// extractor adds its row at its place in that order when it lands.
QVector<RawPreviewRoute> BuiltInRoutes()
{
    return {
        {QStringLiteral("ARW"), [](jpg_repair &e, const QString &p) { e.ExtractArwPreview(p); }},
        {QStringLiteral("SR2"), [](jpg_repair &e, const QString &p) { e.ExtractSr2Preview(p); }},
        {QStringLiteral("SRF"), [](jpg_repair &e, const QString &p) { e.ExtractSrfPreview(p); }},
        {QStringLiteral("TIFF"), [](jpg_repair &e, const QString &p) { e.ExtractTiffPreview(p); },
         QStringLiteral("TIF")},
        {QStringLiteral("PEF"), [](jpg_repair &e, const QString &p) { e.ExtractPefPreview(p); }},
        {QStringLiteral("ERF"), [](jpg_repair &e, const QString &p) { e.ExtractErfPreview(p); }},
        {QStringLiteral("SRW"), [](jpg_repair &e, const QString &p) { e.ExtractSrwPreview(p); }},
        {QStringLiteral("RAW"), [](jpg_repair &e, const QString &p) { e.ExtractRawPreview(p); }},
    };
}

} // namespace

QVector<RawPreviewRoute> &RawPreviewRoutes()
{
    static QVector<RawPreviewRoute> routes = BuiltInRoutes();
    return routes;
}

const RawPreviewRoute *FindRawPreviewRoute(const QString &upperSuffix)
{
    for (const RawPreviewRoute &route : RawPreviewRoutes()) {
        if (route.suffix == upperSuffix || (!route.otherSuffix.isEmpty() && route.otherSuffix == upperSuffix))
            return &route;
    }
    return nullptr;
}
