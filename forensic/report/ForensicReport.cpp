#include "forensic/report/ForensicReport.h"

#include "forensic/pdfframe/PdfPageFrame.h"

#include "core/FileHashTable.h"
#include "core/FoundChildren.h"
#include "core/GlobalApp.h"
#include "core/HashAlgorithmTable.h"
#include "core/SizeOfDrive.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "model/FileTypeTables.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "platform/TargetNames.h"
#include "saving/HashLogText.h"
#include "saving/QSavingFilesThread.h"
#include "saving/SaveDestination.h"
#include "ui/preview/exif/ExifInfo.h"
#include "ui/preview/kinds/FileTypeClasses.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>
#include <QTextLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <dlfcn.h>
#include <libdeflate.h>
#include <zlib.h>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("QSavingFilesThread", text);
}

constexpr int kPageBreakY = 11000;
constexpr int kPreviewLimit = 2000;      // 8 rows
constexpr qint64 kExifReadLimit = 16 * 1024 * 1024;

struct Category
{
    const char *name;
    quint32 diskId;
    quint32 volumeId;
};

// The order the records follow, whatever the scan's order.
constexpr Category kCategories[] = {
    {"Pictures", 0x801E7D49, kTypeCategoryPhotos},  {"Video", 0x801E7D4B, kTypeCategoryVideo},
    {"Document", 0x801E7D4C, kTypeCategoryDocument}, {"Text", 0x801E7D4D, kTypeCategoryText},
    {"Archive", 0x801E7D4E, kTypeCategoryArchive},   {"Audio", 0x801E7D4A, kTypeCategoryAudio},
    {"Applications", 0x801E7D4F, kTypeCategoryApplication}, {"Others", 0x801E7D50, kTypeCategoryOthers},
};

using forensicpdf::kFooterRuleY;
using forensicpdf::ReportFont;

bool StopAsked()
{
    return gApp.SavingStopRequested != 0;
}

// The report selection: the files this run took (the files marked in the
// view the save was made from; the save loop clears a mark once its file
// is saved, so the run keeps them).
bool SelectedForReport(const QSavingFilesThread &t, const FoundEntry &e)
{
    return !IsFolderEntry(e) && t.TookFile(&e);
}

QString EntryName(const FoundEntry &e)
{
    int n = 0;
    while (e.name && n < kMaxEntryNameUnits && e.name[n])
        ++n;
    return e.name ? QString::fromUtf16(e.name, n) : QString();
}

// The entry's path below "#Root" through its parents (the folder tree's, or
// the File Type view's), every name cleaned as the saver cleans it.
QString RelativePathByParents(const FoundEntry &e, bool byType, quint8 fileSysKind)
{
    quint32 rootParent = 0;
    switch (fileSysKind) {
    case 7: case 9: rootParent = 2; break;
    case 2: case 3: case 6: rootParent = 1; break;
    case 4: case 10: rootParent = 5; break;
    default: break;
    }
    QString path = SafeName(e.name, e.id);
    quint32 parent = byType ? e.typeParentId : e.parentId;
    quint8 kind = e.fsKind;
    for (int guard = 0; guard < 1024 && parent != rootParent; ++guard) {
        const FoundEntry *p = nullptr;
        for (const FoundEntry *c : gApp.FoundIdIndex.values(parent))
            if (c && IsFolderEntry(*c) && (gApp.OpticalSourceSelected || c->fsKind == kind))
                p = c;
        if (!p || p->id == 0)
            break;
        path.prepend(SafeName(p->name, p->id) + QLatin1Char('/'));
        const quint32 next = byType ? p->typeParentId : p->parentId;
        if (next == parent)
            break;
        parent = next;
        kind = p->fsKind;
    }
    return path;
}

class ReportPainter
{
public:
    ReportPainter(QSavingFilesThread &thread, QPdfWriter &writer)
        : t(thread), pdf(writer), m_title(ReportFont(18, true)), m_heading(ReportFont(11, true)),
          m_row(ReportFont(9))
    {
    }

    bool Begin()
    {
        if (!p.begin(&pdf))
            return false;
        frame = std::make_unique<forensicpdf::PageFrame>(p, gApp.EditionCode);
        R = frame->RuleEnd();
        return true;
    }

    void Draw()
    {
        FirstPageHeader();
        EvidenceDetails();
        SourceOverview();
        ReportInformation();
        FileRecords();
        FlushCells();
        Footer(true);
    }

    bool End()
    {
        FlushGlyphs();
        return p.end();
    }

private:
    // The painter's font set only when it changes (thousands of rows).
    void Use(const QFont &font)
    {
        if (m_font != &font) {
            p.setFont(font);
            m_font = &font;
            m_ascent = p.fontMetrics().ascent();
            m_descent = p.fontMetrics().descent();
        }
    }

    // One line of text, left-aligned in `r`, at the top or centred
    // vertically: placed from its base line, without the text layout a
    // rectangle asks for (a report of many records draws a great many).
    // The glyphs wait in the run of glyphs (see Glyphs()).
    void Line(const QRect &r, Qt::Alignment align, const QString &text)
    {
        const int top = (align & Qt::AlignVCenter) ? r.top() + (r.height() - m_ascent - m_descent) / 2 : r.top();
        if (text.contains(QLatin1Char('\n')) || !m_font) {
            FlushGlyphs();
            p.drawText(r, int(align), text);
            return;
        }
        Glyphs(QPointF(r.left(), top + m_ascent), text);
    }

    // A text's glyphs in the current font, laid out once while the cache
    // holds them (the same labels and many of the same values stand on
    // every record), their positions from the base-line origin.
    const QVector<QGlyphRun> &LaidOut(const QString &text)
    {
        const QPair<const QFont *, QString> key(m_font, text);
        auto it = m_laidOut.constFind(key);
        if (it != m_laidOut.constEnd())
            return *it;
        if (m_laidOut.size() >= 4096)
            m_laidOut.clear();
        QVector<QGlyphRun> runs;
        if (PlainLayout(text, runs))
            return *m_laidOut.insert(key, runs);
        QTextLayout layout(text, *m_font, p.device());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
        if (line.isValid()) {
            for (QGlyphRun run : line.glyphRuns()) {
                QVector<QPointF> positions = run.positions();
                for (QPointF &at : positions)
                    at.ry() -= line.ascent();
                run.setPositions(positions);
                runs.append(run);
            }
        }
        return *m_laidOut.insert(key, runs);
    }

    // Latin letters, digits and signs (U+0020 to U+02FF) take no shaping in
    // the report's fonts, which prefer none: their glyphs and advances come
    // from the font as the painter's text engine takes them, without the
    // cost of a text layout. Other text, or text the font lacks a glyph for
    // (a fallback font's), goes through QTextLayout.
    bool PlainLayout(const QString &text, QVector<QGlyphRun> &runs)
    {
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c.unicode() >= 0x300)
                return false;
        QRawFont &raw = m_rawFonts[m_font];
        if (!raw.isValid()) {
            // The font at the size the painter draws it on this device.
            QTextLayout layout(QStringLiteral("0"), *m_font, p.device());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> sample = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
            if (sample.isEmpty())
                return false;
            raw = sample.first().rawFont();
            if (!raw.isValid())
                return false;
        }
        const QVector<quint32> glyphs = raw.glyphIndexesForString(text);
        if (glyphs.size() != text.size() || glyphs.contains(0))
            return false;
        if (glyphs.isEmpty())
            return true;
        const QVector<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
        QVector<QPointF> positions(glyphs.size());
        qreal x = 0;
        for (int i = 0; i < glyphs.size(); ++i) {
            positions[i] = QPointF(x, 0);
            x += advances[i].x();
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        runs.append(run);
        return true;
    }

    // Consecutive texts go out as one run of glyphs a font, in the order
    // drawn, where a drawText() call each would write a text object of its
    // own: the same glyphs at the same places in a smaller page. The run is
    // drawn before anything else is (FlushGlyphs()), so the page's
    // drawing order stays.
    void Glyphs(const QPointF &origin, const QString &text)
    {
        for (const QGlyphRun &run : LaidOut(text)) {
            if (!m_glyphIndexes.isEmpty() && !(run.rawFont() == m_glyphFont))
                FlushGlyphs();
            m_glyphFont = run.rawFont();
            m_glyphIndexes += run.glyphIndexes();
            for (const QPointF &at : run.positions())
                m_glyphPositions.append(origin + at);
        }
    }

    void FlushGlyphs()
    {
        if (m_glyphIndexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_glyphFont);
        run.setGlyphIndexes(m_glyphIndexes);
        run.setPositions(m_glyphPositions);
        p.drawGlyphRun(QPointF(0, 0), run);
        m_glyphIndexes.clear();
        m_glyphPositions.clear();
    }

    // --- Frame (the painter's font is the frame's after each part) ---------------------
    void FirstPageHeader()
    {
        FlushGlyphs();
        frame->FirstPageHeader(Tr("Forensic Case Recovery Report"), QRect(2000, 1100, 5000, 300));
        m_font = nullptr;
    }

    void Footer(bool lastPage)
    {
        QString notice;
        QString maker;
        if (gApp.EditionCode == 6) {
            notice = Tr("The information contained in this report has been generated by the Corvanta profiling process.");
            maker = Tr("Corvanta is made by Vorlith.");
        } else if (gApp.EditionCode == 7) {
            notice = Tr("The information contained in this report has been generated by the Tessarch profiling process.");
            maker = Tr("Tessarch is made by Vorlith.");
        }
        FlushGlyphs();
        frame->Footer(notice, maker);
        m_font = nullptr;
        Use(m_row);
        if (lastPage)
            Line(QRect(9000, 13560, 6000, 200), Qt::AlignLeft | Qt::AlignVCenter, QString::number(page));
        else
            Line(QRect(9000, 13380, 6000, 200), Qt::AlignLeft | Qt::AlignTop, QString::number(page));
    }

    void NextPage(const QString &title)
    {
        FlushCells();
        Footer(false);
        FlushGlyphs();
        pdf.newPage();
        ++page;
        cursorY = lineStep;
        topOffset = 100;
        if (!title.isEmpty()) {
            Use(m_heading);
            Line(QRect(labelX, int(cursorY) + 100, valueWidth, rowHeight), Qt::AlignLeft, title);
            cursorY += 2 * lineStep;
        }
        FlushGlyphs();
        frame->Watermark();
    }

    void Check(const QString &title = QString())
    {
        if (cursorY > kPageBreakY)
            NextPage(title);
    }

    int Y() const { return int(cursorY) + topOffset; }

    // --- The sections ------------------------------------------------------------------
    void Heading(const QString &text)
    {
        Use(m_heading);
        Line(QRect(labelX, Y(), valueWidth, rowHeight), Qt::AlignLeft | Qt::AlignTop, text);
        cursorY += 2 * lineStep;
        Check();
    }

    void PlainRow(const QString &label, const QString &value)
    {
        Use(m_row);
        if (!label.isEmpty())
            Line(QRect(labelX, Y(), 2500, rowHeight), Qt::AlignLeft | Qt::AlignTop, label);
        Line(QRect(3000, Y(), valueWidth, rowHeight), Qt::AlignLeft | Qt::AlignTop, value);
    }

    void EvidenceDetails()
    {
        QList<QPair<QString, QString>> details = gSavingRunTexts.EvidenceDetails;
        // The "NA" rows stand for a skipped evidence question; they are
        // never kept for the next report.
        if (details.isEmpty())
            for (const char *label : {"Case Number", "Evidence Number", "Examiner Name", "Unique Description", "Notes"})
                details.append({Tr(label), Tr("NA")});
        Heading(Tr("Evidence Overview"));
        for (const auto &pair : qAsConst(details)) {
            if (StopAsked())
                break;
            if (!pair.second.isEmpty()) {
                if (pair.first == Tr("Notes") && pair.second.size() > 64) {
                    const QStringList lines = WrapNotes(pair.second);
                    for (int i = 0; i < lines.size(); ++i) {
                        PlainRow(i == 0 ? pair.first : QString(), lines[i]);
                        if (i + 1 < lines.size()) {
                            cursorY += lineStep;
                            Check();
                        }
                    }
                } else {
                    PlainRow(pair.first, CutEvidenceValue(pair.second));
                }
            }
            cursorY += lineStep;
            Check();
        }
        cursorY += lineStep;
        Check();
    }

    void SourceOverview()
    {
        if (gSavingRunTexts.EvidenceSourceDetails.isEmpty())
            gSavingRunTexts.EvidenceSourceDetails = SourceOverviewPairs(gApp.SelectedDrive, gApp.DriveList);
        const auto &pairs = gSavingRunTexts.EvidenceSourceDetails;
        if (pairs.isEmpty())
            return;
        Heading(Tr("Case Image Overview"));
        for (const auto &pair : pairs) {
            if (StopAsked())
                break;
            // A long value (what the image lacks, in a sentence) on lines
            // of its own, as the notes.
            const QStringList lines = pair.second.size() > 64 ? WrapNotes(pair.second) : QStringList{pair.second};
            for (int i = 0; !pair.second.isEmpty() && i < lines.size(); ++i) {
                PlainRow(i == 0 ? pair.first : QString(), lines[i]);
                if (i + 1 < lines.size()) {
                    cursorY += lineStep;
                    Check();
                }
            }
            cursorY += lineStep;
            Check();
        }
        cursorY += lineStep;
        Check();
    }

    void ReportInformation()
    {
        Heading(Tr("Report Information"));
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("Generated on"), LogMomentText(QDateTime::currentDateTime())},
            {QStringLiteral("Generated by"), QSysInfo::machineHostName().left(255)},
            {QStringLiteral("Total Data"), gSavingRunTexts.ScanSummaryText},
            {QStringLiteral("Selected Data"), gSavingRunTexts.MarkedSummaryText},
        };
        for (const auto &row : rows) {
            PlainRow(row.first, row.second);
            cursorY += lineStep;
            Check();
        }
        // The records start on a page of their own.
        cursorY = kPageBreakY + 1;
        NextPage(QString());
    }

    // --- The records ---------------------------------------------------------------------
    // The marked files under each category folder (category, its extension
    // or type folders, their files), in category order; a marked file that
    // no category holds goes with "Others".
    QList<QPair<QString, QList<const FoundEntry *>>> RecordsByCategory()
    {
        QList<QPair<QString, QList<const FoundEntry *>>> out;
        QSet<const FoundEntry *> seen;
        for (const Category &c : kCategories) {
            QList<const FoundEntry *> files;
            for (const quint32 id : {c.diskId, c.volumeId}) {
                for (const FoundEntry *folder : FoundChildren(id)) {
                    if (StopAsked())
                        return out;
                    if (!folder || !IsFolderEntry(*folder) || (folder->typeParentId != id && folder->parentId != id))
                        continue;
                    for (const FoundEntry *f : FoundChildren(folder->id)) {
                        if (!f || seen.contains(f) || !SelectedForReport(t, *f))
                            continue;
                        if (f->typeParentId != folder->id && f->parentId != folder->id)
                            continue;
                        seen.insert(f);
                        files.append(f);
                    }
                }
            }
            out.append({QString::fromLatin1(c.name), files});
        }
        QList<const FoundEntry *> rest;
        for (auto it = gApp.FoundIdIndex.cbegin(); it != gApp.FoundIdIndex.cend() && !StopAsked(); ++it)
            if (it.value() && !seen.contains(it.value()) && SelectedForReport(t, *it.value()))
                rest.append(it.value());
        std::sort(rest.begin(), rest.end(), [](const FoundEntry *a, const FoundEntry *b) { return a->id < b->id; });
        out.last().second += rest;
        return out;
    }

    void FileRecords()
    {
        t.EmitReportInit(static_cast<unsigned long>(gApp.FoundIdIndex.size()));
        const auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
        preview = store && store->Value(QStringLiteral("PreviewInForensicReport"), false).toBool();
        binary = store && store->Value(QStringLiteral("ShowBinaryInForensicReport"), false).toBool();
        evidence = SourceDescription(gApp.SelectedDrive);
        for (const auto &category : RecordsByCategory()) {
            if (StopAsked())
                break;
            if (category.second.isEmpty())
                continue;
            Use(m_heading);
            Line(QRect(labelX, Y(), valueWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, category.first);
            cursorY += 2 * lineStep;
            for (const FoundEntry *e : category.second) {
                if (StopAsked())
                    break;
                Record(*e, category.first);
            }
        }
    }

    void Advance(const QString &title)
    {
        cursorY += lineStep;
        if (cursorY > kPageBreakY) {
            Rule(3000, Y(), R);
            NextPage(title);
        }
    }

    // The records' label cells and rules are gathered per page and drawn
    // when the page ends: the grey of touching cells as one rectangle, all
    // of the page's rules as one stroke and the labels over the grey. One
    // fill and one stroke a page instead of a fill and a stroke for every
    // row keep the page streams (and their compression) small; the page
    // looks the same, as no rule or label crosses a value.
    void Rule(int x1, int y, int x2) { m_rules.append(QLine(x1, y, x2, y)); }

    void Cell(const QString &label, const QString &value, int height)
    {
        const QRect cell(labelX, Y(), 2500, height);
        if (!m_fills.isEmpty() && m_fills.last().left() == cell.left() && m_fills.last().width() == cell.width()
            && m_fills.last().bottom() + 1 == cell.top())
            m_fills.last().setBottom(cell.bottom());
        else
            m_fills.append(cell);
        m_labels.append({QRect(labelX + 100, Y(), 2400, height), label});
        Rule(3000, Y(), R);
        if (!value.isEmpty()) {
            Use(m_row);
            Line(QRect(3100, Y(), valueWidth, height), Qt::AlignLeft | Qt::AlignVCenter, value);
        }
    }

    void FlushCells()
    {
        FlushGlyphs();
        if (!m_fills.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_cellColour);
            p.drawRects(m_fills);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black));
        }
        if (!m_labels.isEmpty()) {
            Use(m_row);
            for (const auto &label : qAsConst(m_labels))
                Line(label.first, Qt::AlignLeft | Qt::AlignVCenter, label.second);
            FlushGlyphs();
        }
        if (!m_rules.isEmpty())
            p.drawLines(m_rules);
        m_fills.clear();
        m_labels.clear();
        m_rules.clear();
    }

    void Row(const QString &label, const QString &value, const QString &title)
    {
        Cell(label, value, rowHeight);
        Advance(title);
    }

    void Preview(const QString &savedCopy, const QString &title)
    {
        QImageReader reader(savedCopy);
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            return;
        int height = 0;
        if (size.width() > kPreviewLimit || size.height() > kPreviewLimit) {
            // Scaled while reading: a huge picture is never held whole.
            reader.setScaledSize(size.scaled(kPreviewLimit, kPreviewLimit, Qt::KeepAspectRatio));
            height = kPreviewLimit;
        } else {
            height = std::max(rowHeight, (size.height() + rowHeight - 1) / rowHeight * rowHeight);
        }
        const QImage image = reader.read();
        if (image.isNull())
            return;
        Cell(Tr("File Preview"), QString(), height);
        FlushGlyphs();
        p.drawImage(QPoint(3100, Y()), image);
        cursorY += quint32(height);
        if (cursorY > kPageBreakY) {
            Rule(3000, Y(), R);
            NextPage(title);
        }
    }

    // The EXIF rows of the saved copy; false when there is no block.
    bool Exif(const QString &name, const QString &savedCopy, const QString &title)
    {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || savedCopy.isEmpty())
            return false;
        const QString type = name.mid(dot + 1).trimmed().toUpper();
        bool photo = false;
        for (const char *t : {"JPEG", "JPG", "TIFF", "TIF", "HEIF", "HEIC"})
            photo |= type.contains(QLatin1String(t));
        if (!photo)
            return false;
        QFile file(savedCopy);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = file.read(std::min<qint64>(file.size(), kExifReadLimit));
        ExifInfo info;
        info.Clear();
        const int result = info.ParseImage(reinterpret_cast<const quint8 *>(bytes.constData()), quint32(bytes.size()), type);
        if (result != kExifOk) {
            std::printf("Error parsing EXIF: code %d\n", result);
            return false;
        }
        cursorY += lineStep;
        Check(title);
        const auto g = [](double v) { return QString::number(v, 'g', 6); };
        QList<QPair<QString, QString>> rows;
        const auto add = [&rows](bool when, const char *label, const QString &value) {
            if (when)
                rows.append({Tr(label), value});
        };
        add(!info.Make.isEmpty(), "Camera Manufacturer", QString::fromLatin1(info.Make));
        add(!info.Model.isEmpty(), "Camera Model", QString::fromLatin1(info.Model));
        add(info.ImageWidth != 0, "Image Width", QString::number(info.ImageWidth));
        add(info.ImageHeight != 0, "Image Height", QString::number(info.ImageHeight));
        add(!info.DateTime.isEmpty(), "File Change Date/Time", QString::fromLatin1(info.DateTime));
        add(!info.DateTimeOriginal.isEmpty(), "Original File Date/Time", QString::fromLatin1(info.DateTimeOriginal));
        add(!info.DateTimeDigitized.isEmpty(), "Digitization Date/Time", QString::fromLatin1(info.DateTimeDigitized));
        add(info.GpsLatitude != 0, "GPS Latitude",
            CoordinateText(info.GpsLatitude, info.GpsLatDegrees, info.GpsLatMinutes, info.GpsLatSeconds, info.GpsLatRef));
        add(info.GpsLongitude != 0, "GPS Longitude",
            CoordinateText(info.GpsLongitude, info.GpsLonDegrees, info.GpsLonMinutes, info.GpsLonSeconds, info.GpsLonRef));
        add(info.GpsAltitude != 0, "GPS Altitude in meters (sea level)", g(info.GpsAltitude));
        // The reader keeps the reference byte; 1 means below sea level.
        add(info.GpsAltitude != 0 && info.GpsAltitudeRef <= 1, "GPS Altitude Ref",
            info.GpsAltitudeRef == 0 ? Tr("Above sea level") : Tr("Below sea level"));
        add(info.GpsDop != 0, "GPS degree of precision (DOP)", g(info.GpsDop));
        add(!info.LensMake.isEmpty(), "Lens Manufacturer", QString::fromLatin1(info.LensMake));
        add(!info.LensModel.isEmpty(), "Lens Model", QString::fromLatin1(info.LensModel));
        for (int i = 0; i < rows.size(); ++i) {
            Cell(rows[i].first, rows[i].second, rowHeight);
            if (i == 0)
                Rule(3000, Y(), labelX);
            if (i + 1 == rows.size()) {
                Rule(3000, Y() + rowHeight, R);
                cursorY += 2 * lineStep;
                Check(title);
            } else {
                Advance(title);
            }
        }
        return true;
    }

    QString StatusText(const FoundEntry &e) const
    {
        if (e.entryFlags & kEntryDeleted)
            return Tr("Deleted File");
        if (e.entryFlags & kEntryRemnantOrSignature)
            return Tr("Raw File");
        return Tr("Existing File");
    }

    QString OffsetText(const FoundEntry &e) const
    {
        const qint64 offset = t.FileOffset(e);
        return offset < 0 ? Tr("Not available") : QString::number(offset);
    }

    QString DateFormat() const
    {
        // LanguageFlags: 4 Japanese, 6 Korean.
        const bool yearFirst = gApp.LanguageFlags[4] || gApp.LanguageFlags[6];
        if (yearFirst && t.fileSysKind != FileSysApfs && t.fileSysKind != FileSysBtrfs)
            return QStringLiteral("yyyy.MMM.dd AP hh:mm");
        return QString();
    }

    void Record(const FoundEntry &e, const QString &title)
    {
        Use(m_row);
        Line(QRect(labelX, Y(), 2500, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   Tr("Record") + QLatin1Char(' ') + QString::number(recordNumber));
        cursorY += lineStep;
        Check(title);

        const QString name = EntryName(e);
        // The copy the saver wrote (a renamed target too); without one (an
        // archive, a file not written) the place it would have.
        const QString written = t.SavedRelativePath(&e);
        const QString relative =
            written.isEmpty() ? RelativePathByParents(e, gApp.ResultViewMode == 2, t.fileSysKind) : written;
        const QString savedCopy = written.isEmpty() || t.RootFolderPath().isEmpty()
            ? QString()
            : t.RootFolderPath() + QLatin1Char('/') + written;

        if (preview && !savedCopy.isEmpty() && IsImageFileExtension(name))
            Preview(savedCopy, title);
        if (binary)
            Row(Tr("Binary Data"), QString(), title);
        Row(Tr("File Name"), name, title);
        const QString created = EntryStampText(e, t.fileSysKind, true, StampUse::Report, DateFormat());
        if (!created.isEmpty())
            Row(Tr("Creation Date/Time"), created, title);
        const QString modified = EntryStampText(e, t.fileSysKind, false, StampUse::Report, DateFormat());
        if (!modified.isEmpty())
            Row(Tr("Modification Date/Time"), modified, title);
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        Row(Tr("Extension"), dot < 0 ? QStringLiteral("No Extension") : name.mid(dot + 1), title);
        Row(Tr("File Size"), SizeOfDrive(qint64(e.size)), title);
        for (const auto &value : HashValues(e))
            Row(HashDisplayName(value.first) + QStringLiteral(" Hash"), QString::fromLatin1(value.second), title);
        Row(Tr("Evidence Name"), evidence, title);
        Row(Tr("File Location"), evidence + QLatin1Char('/') + relative, title);
        Row(Tr("File Offset"), OffsetText(e), title);
        Cell(Tr("File Status"), StatusText(e), rowHeight);
        if (!Exif(name, savedCopy, title)) {
            Rule(3000, int(cursorY) + rowHeight + topOffset, R);
            cursorY += 2 * lineStep;
            Check(title);
        }
        ++recordNumber;
        ++items;
        t.EmitReportProgress(items);
    }

    static QList<QPair<quint8, QByteArray>> HashValues(const FoundEntry &e)
    {
        QList<QPair<quint8, QByteArray>> out;
        QMutexLocker lock(&FileHashTable.Lock);
        QList<FileHashRecord *> records = FileHashTable.index.values(qint32(e.id));
        std::reverse(records.begin(), records.end());
        for (const FileHashRecord *r : qAsConst(records)) {
            if (!r || r->parentId != qint32(e.parentId) || r->attributes != e.attributes || r->fsKind != e.fsKind)
                continue;
            for (const FileHashValue *v = r->firstValue; v; v = v->next)
                if (v->digestText)
                    out.append({v->algorithm, QByteArray(v->digestText)});
            break;
        }
        return out;
    }

    QSavingFilesThread &t;
    QPdfWriter &pdf;
    QPainter p;
    std::unique_ptr<forensicpdf::PageFrame> frame;
    int R = 0;
    quint32 cursorY = 250;
    qint32 topOffset = 1500;
    const qint32 lineStep = 250;
    const qint32 labelX = 500;
    const qint32 valueWidth = 6000;
    const qint32 rowHeight = 250;
    quint32 page = 1;
    qint64 recordNumber = 1;
    quint32 items = 0;
    bool preview = false;
    bool binary = false;
    QString evidence;
    const QFont m_title, m_heading, m_row;
    const QFont *m_font = nullptr;
    int m_ascent = 0;
    int m_descent = 0;
    const QColor m_cellColour{0xE0, 0xE0, 0xE0};
    QVector<QRect> m_fills;
    QVector<QPair<QRect, QString>> m_labels;
    QVector<QLine> m_rules;
    QHash<QPair<const QFont *, QString>, QVector<QGlyphRun>> m_laidOut;
    QHash<const QFont *, QRawFont> m_rawFonts;
    QRawFont m_glyphFont;
    QVector<quint32> m_glyphIndexes;
    QVector<QPointF> m_glyphPositions;
};

// QtGui's PDF engine deflates every page stream through zlib at the
// default level, and the pages of a report of many records are long runs
// of glyph operators (over 100 MB for ten thousand records): at that level
// the compression takes most of the report's time, and even zlib's fastest
// level about a third. While a report is drawn on this thread, the
// engine's streams are compressed whole by libdeflate at its fastest level
// instead (about twice as fast as zlib's fastest on these streams, and a
// smaller file; the same content). The engine starts its streams with
// deflateInit_ and feeds them through deflate and deflateEnd, which this
// program defines below (the dynamic linker binds QtGui's and zlib's own
// calls to the program's definitions before zlib's): a stream begun under
// the flag gathers its input until Z_FINISH and then hands out the
// compressed bytes; every other stream, and every stream of another
// thread, is zlib's own.
thread_local bool tFastDeflate = false;

class FastDeflateScope
{
public:
    FastDeflateScope() : m_was(tFastDeflate) { tFastDeflate = true; }
    ~FastDeflateScope() { tFastDeflate = m_was; }
    FastDeflateScope(const FastDeflateScope &) = delete;
    FastDeflateScope &operator=(const FastDeflateScope &) = delete;

private:
    bool m_was;
};

// A stream compressed whole: its input until Z_FINISH, then its zlib
// bytes and how many of them were handed out.
struct WholeStream
{
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    size_t handedOut = 0;
    bool compressed = false;
};

// The allocator slot of a whole stream holds this function (never called:
// the stream's own memory is its WholeStream, in the opaque slot), so any
// stream is told apart without a look-up; its state stays null, so zlib's
// other calls refuse it instead of reading it.
voidpf WholeStreamMark(voidpf, uInt, uInt)
{
    return Z_NULL;
}

void WholeStreamFree(voidpf, voidpf) {}

WholeStream *WholeStreamOf(z_streamp stream)
{
    return stream && stream->zalloc == &WholeStreamMark ? static_cast<WholeStream *>(stream->opaque) : nullptr;
}

libdeflate_compressor *FastCompressor()
{
    thread_local const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor *)> compressor(
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    return compressor.get();
}

template <typename Function>
Function ZlibOwn(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int WholeDeflate(z_streamp stream, WholeStream &w, int flush)
{
    if (flush != Z_NO_FLUSH && flush != Z_FINISH)
        return Z_STREAM_ERROR; // not asked for by the PDF engine
    if (!w.compressed) {
        if (stream->avail_in > 0) {
            if (!stream->next_in)
                return Z_STREAM_ERROR;
            w.input.insert(w.input.end(), stream->next_in, stream->next_in + stream->avail_in);
            stream->total_in += stream->avail_in;
            stream->next_in += stream->avail_in;
            stream->avail_in = 0;
        }
        if (flush != Z_FINISH)
            return Z_OK;
        libdeflate_compressor *compressor = FastCompressor();
        if (!compressor)
            return Z_MEM_ERROR;
        w.output.resize(libdeflate_zlib_compress_bound(compressor, w.input.size()));
        const size_t size =
            libdeflate_zlib_compress(compressor, w.input.data(), w.input.size(), w.output.data(), w.output.size());
        if (size < 6)
            return Z_STREAM_ERROR;
        w.output.resize(size);
        std::vector<unsigned char>().swap(w.input);
        w.compressed = true;
        // The stream's trailer is the Adler-32 of the input, as zlib keeps it.
        const unsigned char *end = w.output.data() + size;
        stream->adler = (uLong(end[-4]) << 24) | (uLong(end[-3]) << 16) | (uLong(end[-2]) << 8) | uLong(end[-1]);
    } else if (flush != Z_FINISH || stream->avail_in > 0) {
        return Z_STREAM_ERROR; // input after the end
    }
    const size_t left = w.output.size() - w.handedOut;
    if (left == 0)
        return Z_STREAM_END;
    if (stream->avail_out == 0 || !stream->next_out)
        return Z_BUF_ERROR;
    const size_t n = std::min<size_t>(left, stream->avail_out);
    std::memcpy(stream->next_out, w.output.data() + w.handedOut, n);
    w.handedOut += n;
    stream->next_out += n;
    stream->avail_out -= uInt(n);
    stream->total_out += n;
    return w.handedOut == w.output.size() ? Z_STREAM_END : Z_OK;
}

} // namespace

// zlib's deflateInit_ is deflateInit2_ with the default window, memory
// level and strategy; the same here, but for a stream begun at the
// default level while a report is drawn, which is compressed whole.
extern "C" int deflateInit_(z_streamp stream, int level, const char *version, int streamSize)
{
    if (!tFastDeflate || level != Z_DEFAULT_COMPRESSION)
        return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version, streamSize);
    if (!version || version[0] != ZLIB_VERSION[0] || streamSize != int(sizeof(z_stream)))
        return Z_VERSION_ERROR;
    if (!stream)
        return Z_STREAM_ERROR;
    auto *w = new (std::nothrow) WholeStream;
    if (!w)
        return Z_MEM_ERROR;
    stream->msg = Z_NULL;
    stream->state = Z_NULL;
    stream->zalloc = &WholeStreamMark;
    stream->zfree = &WholeStreamFree;
    stream->opaque = w;
    stream->total_in = stream->total_out = 0;
    stream->adler = 1;
    stream->data_type = Z_UNKNOWN;
    return Z_OK;
}

extern "C" int deflate(z_streamp stream, int flush)
{
    if (WholeStream *w = WholeStreamOf(stream))
        return WholeDeflate(stream, *w, flush);
    static const auto own = ZlibOwn<int (*)(z_streamp, int)>("deflate");
    return own ? own(stream, flush) : Z_STREAM_ERROR;
}

extern "C" int deflateEnd(z_streamp stream)
{
    if (WholeStream *w = WholeStreamOf(stream)) {
        const bool ended = w->compressed && w->handedOut == w->output.size();
        delete w;
        stream->opaque = Z_NULL;
        stream->zalloc = Z_NULL;
        stream->zfree = Z_NULL;
        return ended ? Z_OK : Z_DATA_ERROR;
    }
    static const auto own = ZlibOwn<int (*)(z_streamp)>("deflateEnd");
    return own ? own(stream) : Z_STREAM_ERROR;
}

QString WriteForensicReport(QSavingFilesThread &thread, const QString &folder, QString *problem)
{
    forensicpdf::AddFontFallbacks();
    QDir base(folder);
    const QString reportFolder = Tr("#Forensic Report");
    if (!base.exists(reportFolder) && !base.mkdir(reportFolder)) {
        *problem = Tr("The forensic report cannot be written: the folder \"%1\" cannot be created.")
                       .arg(base.filePath(reportFolder));
        return QString();
    }
    // The report of an earlier save into the same destination is kept: a
    // later one takes the next free number.
    QString path = base.filePath(reportFolder + QStringLiteral("/Forensic Report.pdf"));
    for (int n = 2; QFileInfo::exists(path) && n < 1000; ++n)
        path = base.filePath(reportFolder + QStringLiteral("/Forensic Report (%1).pdf").arg(n));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *problem = Tr("The forensic report \"%1\" cannot be written: %2").arg(path, file.errorString());
        return QString();
    }
    bool drawn = false;
    {
        const FastDeflateScope fastDeflate;
        QPdfWriter writer(&file);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 10, 20, 10),
                                         QPageLayout::Point));
        ReportPainter report(thread, writer);
        if (report.Begin()) {
            report.Draw();
            drawn = report.End();
        }
    }
    if (!drawn) {
        file.cancelWriting();
        *problem = Tr("The forensic report \"%1\" could not be drawn.").arg(path);
        return QString();
    }
    // The writer's last bytes are still buffered: a full disk shows here,
    // and commit() would not see it.
    if (!file.flush() || file.error() != QFileDevice::NoError || !file.commit()) {
        *problem = Tr("The forensic report \"%1\" cannot be written: %2").arg(path, file.errorString());
        file.cancelWriting();
        return QString();
    }
    return path;
}

void InstallForensicReport()
{
    QSavingFilesThread::InstallReportWriter(&WriteForensicReport);
}
