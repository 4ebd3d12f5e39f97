// The page frame of the forensic PDF reports, drawn with one QPainter on a
// QPdfWriter at its default 1200 dpi (device units are 1/1200 inch from the
// printable area's top left): the edition's banner (Corvanta or Tessarch,
// editions 6 and 7 only), the maker's logo at the top of the first page
// and in every footer, the watermark on every page, the header and footer
// rules and the two footer texts. A picture that cannot be loaded leaves
// its place empty; the rest of the page is drawn.
//
// Also the reports' font and the wrapping of a long "Notes" value, which
// both reports print the same way.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace forensicpdf {

constexpr int kFooterRuleY = 13150;

// Roboto at `points`, bold when asked, without ligatures (a report's text
// is found and copied as written: "files", not a "fi" glyph).
QFont ReportFont(int points, bool bold = false);

// Glyphs of other scripts (Japanese, Chinese, Korean names and notes) for
// Roboto; once per program.
void AddFontFallbacks();

// A "Notes" value of more than 64 characters as its lines: words filled
// greedily below 64 characters a line, a word (or a value without blanks)
// longer than 64 cut into 63-character pieces, each but the last ending in "-".
QStringList WrapNotes(const QString &value);

class PageFrame
{
public:
    // `painter` is active on the report's writer.
    PageFrame(QPainter &painter, int editionCode);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Where the rules end.
    int RuleEnd() const { return m_width - 24; }

    // Banner, logo, watermark, the header rule and `title` (18 pt bold,
    // centred in `titleRect`); the pen is left the default black one.
    void FirstPageHeader(const QString &title, const QRect &titleRect);
    void Watermark();
    // The footer rule, the logo and the two footer texts (8 pt; an empty
    // one is left out: the editions without a banner have none).
    void Footer(const QString &text1, const QString &text2);

private:
    void Picture(const QString &resource, const QRect &target, const QRect &source);
    // One line from its base line, the top of `r` at the text's top.
    void TopLine(const QRect &r, const QString &text);

    QPainter &m_painter;
    const int m_edition;
    int m_width = 0;
    int m_height = 0;
    QHash<QString, QImage> m_pictures; // loaded once a report
};

} // namespace forensicpdf
