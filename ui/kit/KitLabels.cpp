/*
 * Implements small widgets that each change one piece of Qt's behaviour: painting, double clicks,
 * slider presses, placeholder states or key handling. The overridden event handlers still call
 * Qt's own, before or after their addition, and that order matters where the two affect each
 * other. The preview placeholder is the one composite: its constructor builds and sizes three
 * labels, and the Show methods fill them through ShowState. Sizes go through Scaled(), and the
 * theme and busy flags are read from gApp when needed.
 */
#include "ui/kit/KitLabels.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// --- ElidedLabel -----------------------------------------------------------------------

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {}

ElidedLabel::~ElidedLabel() = default;

// QLabel knows nothing of this text, so the repaint has to be requested here, and the label's size
// hint does not follow the text: the owner sets the width.
void ElidedLabel::SetText(const QString &text)
{
    m_fullText = text;
    // The QLabel text stays empty: screen readers and other tools read the
    // name from here.
    setAccessibleName(text);
    update();
}

// Worked out from the current width and font at each call, so a resize leaves no stale shortened
// text behind.
QString ElidedLabel::VisibleText() const
{
    return fontMetrics().elidedText(m_fullText, Qt::ElideRight, width());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    // Qt draws the label's frame first; the name is then painted on top.
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    // drawText takes the baseline, not the top edge, so the ascent as y puts the text's top at the
    // label's upper edge.
    painter.drawText(QPoint(0, fontMetrics().ascent()), VisibleText());
}

// --- MyTitleLabel ------------------------------------------------------------------------

MyTitleLabel::MyTitleLabel(QWidget *parent) : QLabel(parent) {}

MyTitleLabel::~MyTitleLabel() = default;

void MyTitleLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    emit MouseDoubleClicked();
}

// --- MySlider ------------------------------------------------------------------------------

MySlider::MySlider(QWidget *parent) : QSlider(parent) {}

MySlider::MySlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent) {}

MySlider::~MySlider() = default;

// Linear along the width, truncated toward zero: x = 50 on a 200-pixel slider from 0 to 1000 gives
// 0 + 0.25 * 1000 = 250. The width test keeps the division from running with zero.
int MySlider::ValueAt(int x, int width, int minimum, int maximum)
{
    if (width <= 0)
        return minimum;
    return int(double(minimum) + (double(x) / double(width)) * (double(maximum) - double(minimum)));
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (orientation() == Qt::Horizontal) {
            const int value = ValueAt(event->x(), width(), minimum(), maximum());
            // The slider moves before emitClicked goes out, so a slot that reads the slider finds
            // it already moved. Qt's press handling below also starts from the new position.
            setValue(value);
            emit emitClicked(value);
        }
        event->accept();
    }
    QSlider::mousePressEvent(event);
}

// --- CustomPreviewLabel ---------------------------------------------------------------------

CustomPreviewLabel::CustomPreviewLabel(QWidget *parent) : QLabel(parent)
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("PreviewFrame"));
    m_pPictureLabel = new QLabel(frame);
    m_pPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    m_pPictureLabel->setScaledContents(true);
    m_pHeadlineLabel = new QLabel(frame);
    m_pHeadlineLabel->setObjectName(QStringLiteral("HeadlineLabel"));
    m_pHeadlineLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_pHeadlineLabel->setWordWrap(true);
    m_pDetailLabel = new QLabel(frame);
    m_pDetailLabel->setObjectName(QStringLiteral("DetailLabel"));
    m_pDetailLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDetailLabel->setWordWrap(true);
    for (QLabel *label : {m_pPictureLabel, m_pHeadlineLabel, m_pDetailLabel}) {
        label->setAttribute(Qt::WA_TranslucentBackground);
        SetWindowTextColor(label, ContentTextColor());
        // An explicit hide keeps the labels hidden when the pane itself is shown; ShowState fills
        // them without showing them.
        label->hide();
    }
    ApplyLanguageGeometry();

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->addWidget(m_pHeadlineLabel);
    lines->addWidget(m_pDetailLabel);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pPictureLabel);
    // Fixed when the pane is built; ApplyLanguageGeometry does not touch this gap.
    row->addSpacing(Scaled(20));
    row->addLayout(lines);
    // The group stays centred: the rows and columns around it stretch.
    auto *grid = new QGridLayout(this);
    grid->addWidget(frame, 1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    frame->setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setScaledContents(false);
}

CustomPreviewLabel::~CustomPreviewLabel() = default;

// The two text labels together are as high as the picture, 64 + 64 = 128. With the headline
// aligned to its bottom and the detail to its top, the lines meet near the picture's middle. At
// scale 1.5 the text width is 525, or 384 in Korean.
void CustomPreviewLabel::ApplyLanguageGeometry()
{
    m_pictureWidth = m_pictureHeight = Scaled(128);
    m_headlineWidth = m_detailWidth = Scaled(ActiveLanguage() == LanguageKO ? 256 : 350);
    m_headlineHeight = m_detailHeight = Scaled(64);
    m_pPictureLabel->setFixedSize(m_pictureWidth, m_pictureHeight);
    m_pHeadlineLabel->setFixedSize(m_headlineWidth, m_headlineHeight);
    m_pDetailLabel->setFixedSize(m_detailWidth, m_detailHeight);
}

// Redoes the sizes alone: texts are translated when a Show method is called.
void CustomPreviewLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ApplyLanguageGeometry();
    QLabel::changeEvent(event);
}

void CustomPreviewLabel::ShowState(const QString &picture, const QString &headline, const QString &detail)
{
    // ShowLoading passes no picture name, so the label keeps the pixmap of the state before. A
    // theme outside the three cases leaves it unchanged too.
    if (!picture.isEmpty()) {
        const char *folder = nullptr;
        switch (gApp.Theme) {
        case ThemeLight: folder = "Light"; break;
        case ThemeDark: folder = "Dark"; break;
        case ThemeVibrant: folder = "Vibrant"; break;
        default: break;
        }
        // The dark theme and "NoPreview.png" give ":/images/Preview/Dark/NoPreview.png", so a new
        // picture has to be added under each theme folder.
        if (folder)
            m_pPictureLabel->setPixmap(
                QPixmap(QStringLiteral(":/images/Preview/%1/%2").arg(QLatin1String(folder), picture)));
    }
    m_pHeadlineLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    m_pHeadlineLabel->setText(headline);
    m_pDetailLabel->setFont(QFont(QStringLiteral("Roboto"), 12));
    m_pDetailLabel->setText(detail);
}

void CustomPreviewLabel::ShowLoading()
{
    ShowState(QString(), tr("Loading Preview"), tr("Please Wait..."));
}

void CustomPreviewLabel::ShowNoPreview()
{
    ShowState(QStringLiteral("NoPreview.png"), tr("No Preview"), tr("No preview as file is severely damaged"));
}

void CustomPreviewLabel::ShowPreviewNotSupported()
{
    ShowState(QStringLiteral("NoPreviewSupport.png"), tr("Preview Not Supported"),
              tr("Save the file to view its contents"));
}

// --- MyZipTreeWidget ------------------------------------------------------------------------

MyZipTreeWidget::MyZipTreeWidget(QWidget *parent) : QTreeWidget(parent) {}

MyZipTreeWidget::~MyZipTreeWidget() = default;

void MyZipTreeWidget::keyPressEvent(QKeyEvent *event)
{
    // One busy flag is enough to hold keys back. Returning before QTreeWidget's handler keeps the
    // arrow keys from moving the current item during that work.
    if (gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || gApp.CheckPropagationBusy) {
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Returns an empty label owned by `parent`; the caller supplies the picture. The size is taken
// from the scale at this moment: at 1.25 it is 437 x 175, the width cut from 437.5.
QLabel *CreateBusyPicture(QWidget *parent, const char *objectName)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setFixedSize(Scaled(350), Scaled(140));
    label->setScaledContents(true);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}
