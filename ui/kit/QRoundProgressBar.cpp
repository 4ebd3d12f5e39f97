#include "ui/kit/QRoundProgressBar.h"

#include "core/GlobalApp.h"
#include "core/ProgressFormat.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTreeView>

#include <cmath>

namespace {

std::function<void()> &ListRefreshHook()
{
    static std::function<void()> hook;
    return hook;
}

// The Vibrant ring and text colour of an operation look; invalid for looks
// without one (the painter's pen stays then).
QColor VibrantLookColour(int look, bool text)
{
    switch (look) {
    case ProgressImageCreation: return QColor(222, 243, 255);
    case ProgressScanResult: return QColor(200, 216, 255);
    case ProgressVolumeSearch: return QColor(209, 249, 252);
    case ProgressVmImageSearch: return QColor(192, 217, 154);
    case ProgressForensicHashing: return QColor(62, 92, 155);
    case ProgressForensicVolumeSearch: return QColor(188, 216, 190);
    case ProgressForensicImaging: return text ? QColor(186, 255, 255) : QColor(188, 216, 190);
    default: return QColor();
    }
}

// The three stops of the arc's gradient for a scan phase; false for phases
// without colours.
bool PhaseStops(quint32 phase, const char *(&stops)[3])
{
    static const char *const kStops[6][3] = {
        {"#FFBF6B", "#FD9711", "#FD9308"}, {"#9DFF5A", "#7AE630", "#60BB22"}, {"#FFC2C2", "#F39798", "#FF8082"},
        {"#6BDCFF", "#0CC4FF", "#0099FF"}, {"#FFE87E", "#FFDF4D", "#F7CB00"}, {"#00C590", "#03F2B2", "#00C590"},
    };
    if (phase < 1 || phase > 6)
        return false;
    for (int i = 0; i < 3; ++i)
        stops[i] = kStops[phase - 1][i];
    return true;
}

} // namespace

QRoundProgressBar::QRoundProgressBar(QWidget *parent) : RingWidget(parent) {}

QRoundProgressBar::~QRoundProgressBar() = default;

// --- Range and value ---------------------------------------------------------------------

void QRoundProgressBar::setRange(double minimum, double maximum)
{
    if (SetRingRange(minimum, maximum))
        Changed();
}

// A new minimum above the maximum makes the old maximum the minimum (and a
// new maximum below the minimum the old minimum the maximum): setRange's
// swap does exactly that.
void QRoundProgressBar::setMinimum(double minimum)
{
    setRange(minimum, m_maximum);
}

void QRoundProgressBar::setMaximum(double maximum)
{
    setRange(m_minimum, maximum);
}

void QRoundProgressBar::setValue(double value)
{
    if (SetRingValue(value))
        Changed();
}

void QRoundProgressBar::setValue(int value)
{
    setValue(double(value));
}

// --- Looks ---------------------------------------------------------------------------

void QRoundProgressBar::SetStartAngle(double angle)
{
    if (angle != m_startAngle) {
        m_startAngle = angle;
        Changed();
    }
}

void QRoundProgressBar::SetBarStyle(int style)
{
    if (style != m_barStyle) {
        m_barStyle = style;
        Changed();
    }
}

void QRoundProgressBar::SetOutlinePenWidth(double width)
{
    if (width != m_outlinePenWidth) {
        m_outlinePenWidth = width;
        Changed();
    }
}

void QRoundProgressBar::SetDataPenWidth(double width)
{
    if (width != m_dataPenWidth) {
        m_dataPenWidth = width;
        Changed();
    }
}

void QRoundProgressBar::SetDecimalCount(int count)
{
    if (count < 0 || count == m_decimalCount)
        return;
    m_decimalCount = count;
    OnValueFormatChanged();
}

void QRoundProgressBar::SetPageId(int look)
{
    m_pageId = look;
}

void QRoundProgressBar::SetValueFormat(const QString &format)
{
    if (format == m_valueFormat)
        return;
    m_valueFormat = format;
    OnValueFormatChanged();
}

void QRoundProgressBar::OnValueFormatChanged()
{
    m_formatFlags = progressformat::Placeholders(m_valueFormat);
    Changed();
}

// --- What is drawn ---------------------------------------------------------------------

int QRoundProgressBar::ProgressPercent() const
{
    // A range of zero width has no percentage: it counts as 0.
    const double percent = (m_value - m_minimum) / (m_maximum - m_minimum) * 100.0;
    return std::isfinite(percent) ? int(percent) : 0;
}

int QRoundProgressBar::RingPenWidth() const
{
    const int percent = ProgressPercent();
    if (percent < 10)
        return 3;
    if (percent < 15)
        return 4;
    if (percent < 20)
        return 5;
    if (percent < 30)
        return 6;
    if (percent < 35)
        return 7;
    return 8;
}

double QRoundProgressBar::ArcAngle() const
{
    const double angle = 360.0 * (m_value - m_minimum) / (m_maximum - m_minimum);
    return std::isfinite(angle) ? angle : 0.0;
}

QString QRoundProgressBar::FormatValueText(double value)
{
    const QString text =
        progressformat::Fill(m_valueFormat, m_formatFlags, value, (value - m_minimum) / (m_maximum - m_minimum) * 100.0,
                             m_maximum - m_minimum + 1.0, m_decimalCount);
    if (text.contains(QLatin1String("nan%")))
        return QStringLiteral("0%");
    return text;
}

// --- Painting ----------------------------------------------------------------------------

// Outside the disc the ring stays transparent, whatever lies under it.
void QRoundProgressBar::PaintRingImage(QPainter &painter, int side, const QRectF &ring)
{
    PaintBackground(painter, QRectF(0, 0, side, side));
    PaintRing(painter, ring);
    PaintValueArc(painter, ring, m_value, ArcAngle());
    QRectF inner;
    double innerSize = 0.0;
    ComputeInnerRect(ring, side, inner, innerSize);
    PaintInnerBackground(painter, inner);
    PaintValueText(painter, inner, innerSize, m_value);
}

void QRoundProgressBar::PaintUnderRing(QPainter &painter, const QRectF &ring)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().window());
    painter.drawEllipse(ring);
}

// The disc that `rect` bounds, in the palette's window brush.
void QRoundProgressBar::PaintBackground(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().window());
    painter.drawEllipse(rect);
    painter.restore();
}

void QRoundProgressBar::PaintRing(QPainter &painter, const QRectF &ring)
{
    if (m_barStyle != 2)
        return;
    QColor colour;
    switch (gApp.Theme) {
    case ThemeLight: colour = QColor(100, 100, 100); break;
    case ThemeDark: colour = QColor(181, 181, 181); break;
    case ThemeVibrant: colour = VibrantLookColour(m_pageId, false); break;
    default: break;
    }
    if (colour.isValid())
        painter.setPen(QPen(QBrush(colour), RingPenWidth(), Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    const double inset = m_outlinePenWidth / 2.0;
    painter.drawEllipse(ring.adjusted(inset, inset, -inset, -inset));
}

void QRoundProgressBar::PaintValueArc(QPainter &painter, const QRectF &ring, double value, double arcAngle)
{
    if (m_barStyle != 2 || value == m_minimum)
        return;
    const char *stops[3];
    if (PhaseStops(gApp.ScanPhase.load(), stops)) {
        QLinearGradient gradient(ring.width() / 2.0, 0.0, ring.width() / 2.0, ring.height());
        gradient.setColorAt(0.0, QColor(stops[0]));
        gradient.setColorAt(0.5, QColor(stops[1]));
        gradient.setColorAt(1.0, QColor(stops[2]));
        QPen pen(QBrush(gradient), RingPenWidth());
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
    }
    const double inset = m_outlinePenWidth / 2.0;
    painter.drawArc(ring.adjusted(inset, inset, -inset, -inset), int(m_startAngle * 16.0), int(-arcAngle * 16.0));
}

void QRoundProgressBar::ComputeInnerRect(const QRectF &, double outerSize, QRectF &inner, double &innerSize)
{
    if (m_barStyle == 2)
        innerSize = outerSize - m_outlinePenWidth;
    const double corner = (outerSize - innerSize) / 2.0;
    inner = QRectF(corner, corner, innerSize, innerSize);
}

void QRoundProgressBar::PaintInnerBackground(QPainter &, const QRectF &) {}

void QRoundProgressBar::PaintValueText(QPainter &painter, const QRectF &inner, double, double value)
{
    if (m_valueFormat.isEmpty())
        return;
    const bool deepResults = gApp.DeepScanFlag && gApp.ResultRootCreated;
    int points = 14;
    switch (ActiveLanguage()) {
    case LanguageES: points = deepResults ? 13 : 15; break;
    case LanguageIT: points = deepResults ? 10 : 13; break;
    default: break;
    }
    painter.setFont(QFont(QStringLiteral("Roboto"), points));
    QColor colour;
    switch (gApp.Theme) {
    case ThemeLight: colour = QColor(0, 0, 0); break;
    case ThemeDark: colour = QColor(181, 181, 181); break;
    case ThemeVibrant: colour = VibrantLookColour(m_pageId, true); break;
    default: break;
    }
    if (colour.isValid())
        painter.setPen(colour);
    painter.drawText(inner, Qt::AlignCenter, FormatValueText(value));
}

// --- Keeping the lists fresh ----------------------------------------------------------------

void QRoundProgressBar::Changed()
{
    update();
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &QRoundProgressBar::UI_UpdatesOnProgress, Qt::QueuedConnection);
}

void QRoundProgressBar::UI_UpdatesOnProgress()
{
    m_refreshPending = false;
    gApp.DialogParent = MainWindowWidget();
    if (gApp.DialogParent)
        gApp.DialogParent->update();
    gApp.ScanResultPage = gApp.ScanResultPageSelf;
    if (const auto &hook = ListRefreshHook())
        hook();
}

void QRoundProgressBar::SetListRefreshHook(std::function<void()> hook)
{
    ListRefreshHook() = std::move(hook);
}

void QRoundProgressBar::RefreshListView(QAbstractItemView *view)
{
    if (!view)
        return;
    view->update();
    view->viewport()->update();
    if (auto *tree = qobject_cast<QTreeView *>(view))
        tree->header()->viewport()->update();
    view->verticalScrollBar()->update();
    view->horizontalScrollBar()->update();
}
