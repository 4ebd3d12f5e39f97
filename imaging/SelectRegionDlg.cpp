#include "imaging/SelectRegionDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "imaging/QxtSpanSlider.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QRegion>
#include <QSpinBox>

quint32 SegmentStartRemainder = 0;
quint32 SegmentEndRemainder = 0;

namespace {

int Scaled(double value)
{
    return static_cast<int>(value * gApp.UiScale);
}

QString FormText(const char *text)
{
    return QCoreApplication::translate("SelectRegionDialog", text);
}

// 0: EN, JA, CN, KO, BR, HI; 1: DE, FR, IT, ES; 2: DU.
int GeometryColumn()
{
    switch (ActiveLanguage()) {
    case LanguageDE:
    case LanguageFR:
    case LanguageIT:
    case LanguageES: return 1;
    case LanguageDU: return 2;
    default: return 0;
    }
}

QColor ThemeColour(const QColor &vibrant, const QColor &dark, const QColor &light)
{
    switch (gApp.Theme) {
    case ThemeVibrant: return vibrant;
    case ThemeDark: return dark;
    default: return light;
    }
}

QString Number(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

void Ui_SelectRegionDialog::setupUi(QDialog *dialog, QFrame *background)
{
    dialog->resize(661, 323);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Base, QColor(254, 254, 254));
    palette.setColor(QPalette::Window, QColor(254, 254, 254));
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);

    const QFont roboto10(QStringLiteral("Roboto"), 10);
    auto label = [&](const char *name, int points) {
        auto *l = new QLabel(background);
        l->setObjectName(QLatin1String(name));
        l->setFont(QFont(QStringLiteral("Roboto"), points));
        return l;
    };
    CreateImageLabel = label("CreateImageLabel", 11);
    CreateImageLabel->setWordWrap(true);
    Label3 = label("Label3", 10);
    Label4 = label("Label4", 10);
    auto spin = [&](const char *name) {
        auto *box = new QSpinBox(background);
        box->setObjectName(QLatin1String(name));
        box->setFont(roboto10);
        box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        return box;
    };
    StartingSectorSpinBox = spin("StartingSectorSpinBox");
    EndingSectorSpinBox = spin("EndingSectorSpinBox");
    ScaleFrame = new QFrame(background);
    ScaleFrame->setObjectName(QStringLiteral("ScaleFrame"));
    ScaleFrame->setFrameShape(QFrame::NoFrame);
    line = new QFrame(background);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto button = [&](const char *name) {
        auto *b = new QPushButton(background);
        b->setObjectName(QLatin1String(name));
        b->setFont(roboto10);
        return b;
    };
    CancelButton = button("CancelButton");
    ApplyButton = button("ApplyButton");
    for (QWidget *w : std::initializer_list<QWidget *>{CreateImageLabel, Label3, Label4, ScaleFrame})
        w->setAttribute(Qt::WA_TranslucentBackground);
    retranslateUi(dialog);
}

void Ui_SelectRegionDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(ProgramWindowTitle());
    CreateImageLabel->setText(FormText("<html><head/><body><p align=\"justify\">Select Starting &amp; Ending "
                                       "Sector OR Select Range on Scale below.</p></body></html>"));
    ApplyButton->setText(FormText("Apply"));
    Label3->setText(FormText("Starting Sector"));
    Label4->setText(FormText("Ending Sector"));
    CancelButton->setText(FormText("Cancel"));
}

SelectRegionDlg::SelectRegionDlg(QWidget *parent)
    : KitDialog(0, DragArea::TitleStrip, "SelectRegionDialog", parent)
{
    setupUi(this, m_pBackgroundFrame);
    m_pBackgroundFrame->setFrameShadow(QFrame::Plain);
    m_pTitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    ApplyLanguageGeometry();
    BuildScale();

    SetWindowKind(WindowKind::TopLevel);
    if (gApp.Product == ProductDataRecovery && gApp.EditionCode == 6)
        setWindowTitle(gApp.ForensicTitle);
    else if (gApp.Product == ProductDataRecovery && gApp.EditionCode == 7)
        setWindowTitle(gApp.ForensicToolkitTitle);

    ApplyButtonStyle();
    connect(CancelButton, &QPushButton::clicked, this, &SelectRegionDlg::OnRevert);
    connect(ApplyButton, &QPushButton::clicked, this, &SelectRegionDlg::OnSetRange);
    ApplyThemeLabels();
    SetupTitleBar(CaptionText(), Scaled(30));
    ApplyThemePalette();
    ApplyThemeFrame();
    SetRoundedMask();
}

SelectRegionDlg::~SelectRegionDlg()
{
    if (m_pSlider)
        m_pSlider->deleteLater();
    m_pSlider = nullptr;
    for (QVector<QLabel *> *labels : {&m_numberLabels, &m_longTicks, &m_shortTicks}) {
        for (QLabel *&label : *labels) {
            label->deleteLater();
            label = nullptr;
        }
    }
}

QString SelectRegionDlg::CaptionText() const
{
    return tr("Select Disk Segment");
}

void SelectRegionDlg::RetranslateForm()
{
    retranslateUi(this);
}

QString SelectRegionDlg::TitleAfterLanguageChange() const
{
    return CaptionText();
}

void SelectRegionDlg::ApplyLanguageGeometry()
{
    const int column = GeometryColumn();
    auto place = [](QWidget *w, int x, int y, int width, int height) {
        w->setGeometry(Scaled(x), Scaled(y), Scaled(width), Scaled(height));
    };
    setFixedSize(Scaled(661), Scaled(323));
    place(m_pBackgroundFrame, 0, 0, 661, 323);
    place(m_pTitleLabel, 0, 0, 661, 40);
    place(CreateImageLabel, 31, 52, 577, column == 0 ? 31 : 40);
    const int labelWidth = column == 0 ? 102 : column == 1 ? 120 : 140;
    const int boxX = column == 2 ? 168 : 148;
    place(Label3, 31, 112, labelWidth, 18);
    place(StartingSectorSpinBox, boxX, 108, 90, 25);
    place(Label4, 31, 148, labelWidth, 18);
    place(EndingSectorSpinBox, boxX, 144, 90, 25);
    place(ScaleFrame, 31, 200, 600, 31);
    place(line, 31, 231, 600, 1);
    if (column == 0) {
        place(CancelButton, 476, 278, 72, 25);
        place(ApplyButton, 565, 278, 72, 25);
    } else {
        place(CancelButton, 460, 278, 80, 25);
        place(ApplyButton, 558, 278, 80, 25);
    }
}

void SelectRegionDlg::BuildScale()
{
    const double s = gApp.UiScale;
    const int W = ScaleFrame->width() / 10;
    const int w = W / 5;
    const int g = static_cast<int>(15 * s);
    const QFont font(QStringLiteral("Roboto"), 9);
    auto makeLabel = [&](const QString &text, int x, int y, int width, int height) {
        auto *label = new QLabel(ScaleFrame);
        label->setFont(font);
        label->setText(text);
        label->setGeometry(x, y, width, height);
        return label;
    };

    const int x10 = static_cast<int>(W - 4 * s);
    const int x20 = static_cast<int>(W - 2 * s + x10);
    for (int n = 0; n <= 10; ++n) {
        int x = 0;
        int width = g;
        if (n == 1)
            x = x10;
        else if (n >= 2 && n <= 9)
            x = x20 + (n - 2) * W;
        else if (n == 10) {
            x = static_cast<int>(x20 + 8 * W - 15 * s);
            width = static_cast<int>(10 * s + g);
        }
        m_numberLabels << makeLabel(QString::number(n * 10), x, 0, width, g);
    }
    const int longY = static_cast<int>(20 * s), longW = static_cast<int>(s), longH = static_cast<int>(10 * s);
    for (int k = 0; k <= 9; ++k)
        m_longTicks << makeLabel(QString(), k * W, longY, longW, longH);
    m_longTicks << makeLabel(QString(), static_cast<int>(10 * W - s), longY, longW, longH);
    const int shortY = static_cast<int>(25 * s), shortW = static_cast<int>(3 * s), shortH = static_cast<int>(5 * s);
    for (int k = 1; k <= 49; ++k)
        if (k % 5 != 0)
            m_shortTicks << makeLabel(QString(), k * w, shortY, shortW, shortH);
    ApplyThemeScaleLines();
    ScaleFrame->show();
}

void SelectRegionDlg::SetRoundedMask()
{
    const int width = this->width(), height = this->height();
    QRegion mask(0, 10, width, height - 20);
    mask = mask.united(QRegion(10, 0, width - 20, height));
    mask = mask.united(QRegion(0, 0, 20, 20, QRegion::Ellipse));
    mask = mask.united(QRegion(width - 20, 0, 20, 20, QRegion::Ellipse));
    mask = mask.united(QRegion(0, height - 20, 20, 20, QRegion::Ellipse));
    mask = mask.united(QRegion(width - 20, height - 20, 20, 20, QRegion::Ellipse));
    setMask(mask);
}

void SelectRegionDlg::CreateSpanSlider()
{
    if (m_pSlider)
        return;
    const double s = gApp.UiScale;
    m_pSlider = new QxtSpanSlider(m_pBackgroundFrame);
    m_pSlider->setObjectName(QStringLiteral("SpanSlider"));
    m_pSlider->setHandleMovementMode(QxtSpanSlider::NoOverlapping);
    m_pSlider->setGeometry(static_cast<int>(24 * s), static_cast<int>(232 * s),
                           static_cast<int>(15 * s) + ScaleFrame->width(), static_cast<int>(13 * s));
    m_pSlider->setOrientation(Qt::Horizontal);
    m_pSlider->setTickPosition(QSlider::NoTicks);
    m_pSlider->setTickInterval(1);
    ApplySliderStyle();
    ApplySpinBoxStyle();
    StartingSectorSpinBox->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    EndingSectorSpinBox->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    connect(StartingSectorSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), m_pSlider,
            &QxtSpanSlider::setLowerValue);
    connect(EndingSectorSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), m_pSlider,
            &QxtSpanSlider::setUpperValue);
    connect(m_pSlider, &QxtSpanSlider::lowerValueChanged, StartingSectorSpinBox, &QSpinBox::setValue);
    connect(m_pSlider, &QxtSpanSlider::upperValueChanged, EndingSectorSpinBox, &QSpinBox::setValue);
    m_pSlider->show();
}

void SelectRegionDlg::LoadRange(qint64 a, qint64 b)
{
    gApp.SegmentUnitFactor = 1;
    gApp.SegmentScaled = false;
    if (a <= SelectRegionUnitThreshold && b <= SelectRegionUnitThreshold) {
        gApp.SegmentUnitMin = gApp.SegmentStart = a;
        gApp.SegmentUnitMax = gApp.SegmentEnd = b;
    } else {
        gApp.SegmentScaled = true;
        quint32 factor = static_cast<quint32>(b / SelectRegionUnitThreshold);
        if (factor == 0)
            factor = 1;
        gApp.SegmentUnitFactor = factor;
        const quint32 unit = 8u * factor;
        SegmentStartRemainder = static_cast<quint32>(a % unit);
        gApp.SegmentUnitMin = gApp.SegmentStart = a / unit;
        SegmentEndRemainder = static_cast<quint32>(b % unit);
        gApp.SegmentUnitMax = gApp.SegmentEnd = b / unit;
    }
    const int min = static_cast<int>(gApp.SegmentUnitMin);
    const int max = static_cast<int>(gApp.SegmentUnitMax);
    if (m_pSlider) {
        m_pSlider->setSpanSilently(static_cast<int>(gApp.SegmentStart), static_cast<int>(gApp.SegmentEnd));
        m_pSlider->setRange(min, max);
    }
    StartingSectorSpinBox->setRange(min, max);
    StartingSectorSpinBox->setValue(min);
    EndingSectorSpinBox->setRange(min, max);
    EndingSectorSpinBox->setValue(max);
}

void SelectRegionDlg::ShowCentredOn(const QRect &area)
{
    gApp.DialogParent = MainWindowWidget();
    CenterWidgetOnRect(this, area);
    ApplyThemeFrame();
    ApplyThemePalette();
    ApplyThemeLabels();
    ApplyThemeScaleLines();
    show();
    if (gApp.SegmentRangeStale)
        SetupSectorRange();
}

void SelectRegionDlg::SetupSectorRange()
{
    LoadRange(gApp.SegmentFirstSector, gApp.SegmentEndSector);
}

void SelectRegionDlg::OnRevert()
{
    if (const Drive *drive = gApp.SelectedDrive) {
        switch (drive->Kind) {
        case DriveKindFixedDisk:
        case DriveKindRemovableDisk:
            if (const DiskRecord *disk = drive->Disk()) {
                gApp.SegmentFirstSector = 0;
                gApp.SegmentEndSector = disk->SectorCount;
            }
            break;
        case DriveKindVolume:
        case DriveKindLinuxVolume:
        case DriveKindMacPartition:
        case DriveKindApfsVolume:
        case DriveKindNasBtrfsVolume:
            if (const VolumeRecord *volume = drive->Volume()) {
                gApp.SegmentFirstSector = volume->StartSector;
                gApp.SegmentEndSector = volume->EndSector;
            }
            break;
        default: break;
        }
    }
    SetupSectorRange();
    close();
}

void SelectRegionDlg::OnSetRange()
{
    ValidateAndStoreRange();
    close();
}

void SelectRegionDlg::closeEvent(QCloseEvent *event)
{
    ValidateAndStoreRange();
    event->accept();
}

bool SelectRegionDlg::ValidateAndStoreRange()
{
    gApp.SegmentRangeStale = false;
    const QString startText = StartingSectorSpinBox->cleanText();
    const QString endText = EndingSectorSpinBox->cleanText();
    auto digitsOnly = [](const QString &text) {
        for (QChar c : text)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    const qint64 start = startText.toLongLong(nullptr, 10);
    const qint64 end = endText.toLongLong(nullptr, 10);
    const bool invalid = !digitsOnly(startText) || !digitsOnly(endText) || start >= end || start < 0 || end <= 0
                         || start < gApp.SegmentUnitMin || end > gApp.SegmentUnitMax || startText.isEmpty()
                         || endText.isEmpty();
    if (invalid) {
        gApp.ShowMediumMessageDlg(MsgIconInformation, CaptionText(), tr("Invalid range selected."),
                                  tr("In case of invalid range, complete sectors will be selected by default."),
                                  geometry(), this);
        StartingSectorSpinBox->setValue(static_cast<int>(gApp.SegmentUnitMin));
        EndingSectorSpinBox->setValue(static_cast<int>(gApp.SegmentUnitMax));
    }
    const qint64 startValue = StartingSectorSpinBox->value();
    const qint64 endValue = EndingSectorSpinBox->value();
    if (!gApp.SegmentScaled) {
        gApp.SegmentStart = startValue;
        gApp.SegmentEnd = endValue;
    } else {
        const quint32 unit = 8u * gApp.SegmentUnitFactor;
        gApp.SegmentStart = startValue * unit + SegmentStartRemainder;
        gApp.SegmentEnd = endValue * unit + SegmentEndRemainder;
    }
    return true;
}

void SelectRegionDlg::ApplyThemeFrame()
{
    const QColor colour = ThemeColour(QColor(105, 144, 145), QColor(58, 58, 58), QColor(229, 224, 224));
    QPalette palette = m_pBackgroundFrame->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, colour);
        palette.setColor(group, QPalette::Window, colour);
    }
    m_pBackgroundFrame->setPalette(palette);
    m_pBackgroundFrame->setAutoFillBackground(true);
}

void SelectRegionDlg::ApplyThemePalette()
{
    if (QLabel *caption = TitleTextLabel())
        SetWindowTextColor(caption, gApp.Theme == ThemeLight ? QColor(Qt::black) : QColor(Qt::white));
}

void SelectRegionDlg::ApplyThemeLabels()
{
    const QColor colour = gApp.Theme == ThemeLight ? QColor(Qt::black) : QColor(223, 223, 223);
    for (QLabel *label : {CreateImageLabel, Label3, Label4})
        SetWindowTextColor(label, colour);
}

void SelectRegionDlg::ApplyButtonStyle()
{
    CancelButton->setStyleSheet(BackButtonStyle());
    ApplyButton->setStyleSheet(ActionButtonStyle());
}

void SelectRegionDlg::ApplySliderStyle()
{
    if (!m_pSlider)
        return;
    const double s = gApp.UiScale;
    const QString tick = ThemePicture(QStringLiteral("img_Tick.png"));
    m_pSlider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal{border:1px solid #999999;height:%1px;"
                       "background:qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #B1B1B1, stop:1 #c4c4c4);"
                       "margin:2px 0;}"
                       "QSlider::handle:horizontal{image:url(%2);width:%3px;height:%4px;margin:-2px 0;"
                       "border-radius:3px;}")
            .arg(Number(13 * s), tick, Number(12 * s), Number(13 * s)));
}

void SelectRegionDlg::ApplySpinBoxStyle()
{
    line->setStyleSheet(gApp.Theme == ThemeLight ? QStringLiteral("background-color: #000000;")
                                                 : QStringLiteral("background-color: #FFFFFF;"));
    const double s = gApp.UiScale;
    const QString up = ThemePicture(QStringLiteral("img_SpinUp.png"));
    const QString down = ThemePicture(QStringLiteral("img_SpinDown.png"));
    QString body;
    switch (gApp.Theme) {
    case ThemeVibrant: body = QStringLiteral("QSpinBox{background-color:#D0DBD3;color:#52634E;border-radius: 3px;}"); break;
    case ThemeDark: body = QStringLiteral("QSpinBox{background-color:#F2F2F2;color:#5D5D5D;border-radius: 3px;}"); break;
    default: body = QStringLiteral("QSpinBox{background-color:#FFFFFF;color:#000000;border-radius: 3px;}"); break;
    }
    const QString buttons =
        QStringLiteral("QSpinBox::up-button{subcontrol-origin:border;subcontrol-position:top right;height:%1px;"
                       "border-radius:%2px;image:url(%3);}"
                       "QSpinBox::up-button:hover,QSpinBox::up-button:pressed{image:url(%3);}"
                       "QSpinBox::up-arrow{image:url(%3);}"
                       "QSpinBox::down-button{subcontrol-origin:border;subcontrol-position:bottom right;height:%1px;"
                       "border-radius:%2px;image:url(%4);}"
                       "QSpinBox::down-button:hover,QSpinBox::down-button:pressed{image:url(%4);}"
                       "QSpinBox::down-arrow{image:url(%4);}")
            .arg(Number(8 * s), Number(s), up, down);
    for (QSpinBox *box : {StartingSectorSpinBox, EndingSectorSpinBox})
        box->setStyleSheet(buttons + body);
}

void SelectRegionDlg::ApplyThemeScaleLines()
{
    const QColor colour = gApp.Theme == ThemeLight ? QColor(Qt::black) : QColor(Qt::white);
    for (QLabel *label : m_numberLabels)
        SetWindowTextColor(label, colour);
    for (QLabel *label : m_longTicks)
        SetThemePicture(label, QStringLiteral("img_BigVLine.png"));
    for (QLabel *label : m_shortTicks)
        SetThemePicture(label, QStringLiteral("img_SmallVLine.png"));
}
