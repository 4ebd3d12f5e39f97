/*
 * Draws the fixed parts of a report page and breaks long note values into lines. PageFrame takes
 * the page size from the painter once, and its parts go through Picture, which keeps loaded
 * images, and TopLine, which places text by its base line. The drawing calls change the painter's
 * pen and font without restoring them, so a caller that tracks either must set it again.
 */
#include "forensic/pdfframe/PdfPageFrame.h"

#include <QPainter>
#include <QPen>

namespace forensicpdf {

namespace {

constexpr int kValueChars = 64;
constexpr int kPieceChars = 63;

// `word` in 63-character pieces, each but the last with "-".
QStringList Pieces(const QString &word)
{
    QStringList out;
    for (int at = 0; at < word.size(); at += kPieceChars) {
        // A word of 126 characters gives 63 and "-", then 63 without one: the second piece reaches
        // the end exactly.
        const bool last = at + kPieceChars >= word.size();
        out << word.mid(at, kPieceChars) + (last ? QString() : QStringLiteral("-"));
    }
    return out;
}

QStringList Emitted(const QString &line)
{
    return line.size() > kValueChars ? Pieces(line) : QStringList{line};
}

const QString kLogo = QStringLiteral(":/images/Forensic/img_VorlithLogo.png");

} // namespace

QFont ReportFont(int points, bool bold)
{
    QFont font(QStringLiteral("Roboto"));
    font.setPointSize(points);
    if (bold)
        font.setWeight(75);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

void AddFontFallbacks()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("Roboto"),
                               {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("DejaVu Sans")});
}

QStringList WrapNotes(const QString &value)
{
    const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A value without a second word is cut as it stands, outer blanks included; an empty one gives
    // no lines.
    if (words.size() < 2)
        return Pieces(value);
    QStringList out;
    QString line;
    for (const QString &word : words) {
        if (line.isEmpty()) {
            // The joining blank counts too: 40 + 23 makes a line of 64, while 40 + 24 would make
            // 65 and starts a new line.
            line = word;
        } else if (line.size() + word.size() >= kValueChars) {
            out << Emitted(line);
            line = word;
        } else {
            line += QLatin1Char(' ') + word;
        }
        // A single long word stands on lines of its own.
        if (line.size() > kValueChars) {
            // Joining stops at 64, so a longer line is one word; clearing it keeps the next word
            // off its last piece.
            out << Emitted(line);
            line.clear();
        }
    }
    if (!line.isEmpty())
        out << Emitted(line);
    return out;
}

PageFrame::PageFrame(QPainter &painter, int editionCode) : m_painter(painter), m_edition(editionCode)
{
    m_width = painter.viewport().width();
    m_height = painter.viewport().height();
}

void PageFrame::Picture(const QString &resource, const QRect &target, const QRect &source)
{
    // A picture that failed to load is kept as a null image, so it is not tried again on every
    // page.
    auto it = m_pictures.find(resource);
    if (it == m_pictures.end())
        it = m_pictures.insert(resource, QImage(resource));
    if (!it.value().isNull())
        m_painter.drawImage(target, it.value(), source);
}

void PageFrame::TopLine(const QRect &r, const QString &text)
{
    // The ascent is that of the painter's current font, which must be set before this call.
    m_painter.drawText(QPoint(r.left(), r.top() + m_painter.fontMetrics().ascent()), text);
}

void PageFrame::Watermark()
{
    // The target reaches 1500 left and 2000 right of the middle, so its centre lies 250 units
    // right of the page's.
    Picture(QStringLiteral(":/images/Forensic/img_ForensicWaterWark.png"),
            QRect(m_width / 2 - 1500, m_height / 2 - 2600, 3500, 4500), QRect(0, 0, 289, 420));
}

void PageFrame::FirstPageHeader(const QString &title, const QRect &titleRect)
{
    if (m_edition == 6)
        Picture(QStringLiteral(":/images/Forensic/img_DataForensic.png"), QRect(-120, 4, 3500, 620), QRect(0, -8, 288, 48));
    else if (m_edition == 7)
        Picture(QStringLiteral(":/images/Forensic/img_ForensicToolKit.png"), QRect(-120, 4, 3500, 620),
                QRect(0, -8, 288, 48));
    Picture(kLogo, QRect(m_width - 1600, 4, 1700, 500), QRect(0, 0, 158, 48));
    Watermark();
    // The wide pen serves the header rule alone; the title and what follows get the plain one.
    m_painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    m_painter.drawLine(0, 800, RuleEnd(), 800);
    m_painter.setPen(QPen(Qt::black));
    m_painter.setFont(ReportFont(18, true));
    m_painter.drawText(titleRect, Qt::AlignCenter, title);
}

void PageFrame::Footer(const QString &text1, const QString &text2)
{
    m_painter.setPen(QPen(Qt::black));
    m_painter.drawLine(0, kFooterRuleY, RuleEnd(), kFooterRuleY);
    Picture(kLogo, QRect(-100, 13220, 1700, 500), QRect(0, 0, 158, 48));
    m_painter.setFont(ReportFont(8));
    if (!text1.isEmpty())
        TopLine(QRect(1700, 13380, 8000, 7000), text1);
    // The second text has its own fixed place and does not move up when the first is empty.
    if (!text2.isEmpty())
        TopLine(QRect(1700, 13560, 8000, 7000), text2);
}

} // namespace forensicpdf
