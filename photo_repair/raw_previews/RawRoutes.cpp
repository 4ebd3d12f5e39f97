/*
 * Maps an upper-cased file-name suffix to the engine method that saves the previews embedded in a
 * file of that format. Lookups scan one shared table, which is built from the fixed rows when
 * first asked for, and hand back a pointer to the matching row with the extractor to run. That
 * pointer leads into the vector's own storage, so it holds only until rows are added or removed.
 */
#include "photo_repair/raw_previews/RawRoutes.h"

#include "photo_repair/engine/JpgRepair.h"

namespace {

// The built-in rows, in comparison order.
QVector<RawPreviewRoute> BuiltInRoutes()
{
    // RawPreviewExtractor is a plain function pointer, so these lambdas must capture nothing; one
    // with a capture would not convert to it.
    return {
        {QStringLiteral("CR2"), [](jpg_repair &e, const QString &p) { e.ExtractCr2Preview(p); }},
        {QStringLiteral("CR3"), [](jpg_repair &e, const QString &p) { e.ExtractCr3Preview(p); }},
        {QStringLiteral("NRW"), [](jpg_repair &e, const QString &p) { e.ExtractNrwPreview(p); }},
        {QStringLiteral("ARW"), [](jpg_repair &e, const QString &p) { e.ExtractArwPreview(p); }},
        {QStringLiteral("NEF"), [](jpg_repair &e, const QString &p) { e.ExtractNefPreview(p); }},
        {QStringLiteral("SR2"), [](jpg_repair &e, const QString &p) { e.ExtractSr2Preview(p); }},
        {QStringLiteral("SRF"), [](jpg_repair &e, const QString &p) { e.ExtractSrfPreview(p); }},
        {QStringLiteral("TIFF"), [](jpg_repair &e, const QString &p) { e.ExtractTiffPreview(p); },
         QStringLiteral("TIF")},
        {QStringLiteral("CRW"), [](jpg_repair &e, const QString &p) { e.ExtractCrwPreview(p); }},
        {QStringLiteral("PEF"), [](jpg_repair &e, const QString &p) { e.ExtractPefPreview(p); }},
        {QStringLiteral("ORF"), [](jpg_repair &e, const QString &p) { e.ExtractOrfPreview(p); }},
        {QStringLiteral("RAF"), [](jpg_repair &e, const QString &p) { e.ExtractRafPreview(p); }},
        {QStringLiteral("RW2"), [](jpg_repair &e, const QString &p) { e.ExtractRw2Preview(p); }},
        {QStringLiteral("DNG"), [](jpg_repair &e, const QString &p) { e.ExtractDngPreview(p); }},
        {QStringLiteral("ERF"), [](jpg_repair &e, const QString &p) { e.ExtractErfPreview(p); }},
        {QStringLiteral("MRW"), [](jpg_repair &e, const QString &p) { e.ExtractMrwPreview(p); }},
        {QStringLiteral("SRW"), [](jpg_repair &e, const QString &p) { e.ExtractSrwPreview(p); }},
        {QStringLiteral("RAW"), [](jpg_repair &e, const QString &p) { e.ExtractRawPreview(p); }},
        {QStringLiteral("BAY"), [](jpg_repair &e, const QString &p) { e.ExtractBayPreview(p); }},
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
        // The second spelling counts only where a row has one; without that test an empty suffix
        // would match the first row, CR2. "TIF" matches no suffix and is caught by otherSuffix of
        // the TIFF row.
        if (route.suffix == upperSuffix || (!route.otherSuffix.isEmpty() && route.otherSuffix == upperSuffix))
            return &route;
    }
    return nullptr;
}
