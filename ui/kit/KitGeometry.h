// Per-language geometry of the kit's dialogs: each dialog keeps a table of
// rows, a row shared by a set of languages, giving the dialog's design size
// and its widgets' design rectangles (pixels at scale 1). Applying a row
// multiplies every value by GlobalApp::UiScale, truncated value by value.
#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

// A set of UiLanguage values, one bit each.
using LanguageSet = quint16;
constexpr LanguageSet LangEN = 1u << 0, LangDE = 1u << 1, LangFR = 1u << 2, LangIT = 1u << 3, LangES = 1u << 4,
                      LangJA = 1u << 5, LangCN = 1u << 6, LangKO = 1u << 7, LangDU = 1u << 8, LangBR = 1u << 9,
                      LangHI = 1u << 10;
constexpr LanguageSet AllLanguages = 0x7ff;

struct WidgetPlace
{
    const char *name; // object name below the dialog
    QRect rect;       // design pixels; a widget placed by a layout keeps only the size
    bool fixed;       // also a fixed size
};

struct GeometryRow
{
    LanguageSet languages;
    QSize dialog;
    QVector<WidgetPlace> places;
};

// The row of the active interface language; the first row when no row
// names it.
const GeometryRow &RowForActiveLanguage(const QVector<GeometryRow> &table);

// A design value at the current scale, truncated toward zero.
int Scaled(int designPixels);
QRect Scaled(const QRect &design);
QSize Scaled(const QSize &design);

// Gives the dialog the row's fixed size and each named widget its
// rectangle; `scaled` false applies the design pixels as they are.
void ApplyGeometryRow(QWidget *dialog, const GeometryRow &row, bool scaled = true);
