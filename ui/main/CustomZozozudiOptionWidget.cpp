#include "ui/main/CustomZozozudiOptionWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/OptionButtons.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/PopupMenus.h"
#include "ui/main/MainWindow.h"
#include "ui/main/FloatingPanelEvents.h"
#include "ui/main/myCustomWidgetAction.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QRegion>
#include <QResizeEvent>

using Menu = CustomZozozudiOptionWidget;

// One option of the menu: its member, text, picture folder and base name,
// and its three slots.
struct CustomZozozudiOptionWidget::Option
{
    CustomOptionButton *Menu::*member;
    const char *text;
    const char *folder;
    const char *picture;
    void (Menu::*clicked)();
    void (Menu::*entered)();
    void (Menu::*left)();
};

// The options other than the forensic tool entry, in the order they are
// built.
static const CustomZozozudiOptionWidget::Option kOptions[] = {
    {&Menu::m_pWhatToRecover, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "What To Recover"), "Res",
     "WhatToRecover", &Menu::OnWhatToRecoverClicked, &Menu::OnWhatToRecoverMouseEntered,
     &Menu::OnWhatToRecoverMouseLeave},
    {&Menu::m_pRecoverFrom, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Recover From"), "Res", "RecoverFrom",
     &Menu::OnRecoverFromClicked, &Menu::OnRecoverFromMouseEntered, &Menu::OnRecoverFromMouseLeave},
    {&Menu::m_pRecoverNonBootPC, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Recover Non Boot PC"), "Res",
     "NonBooting", &Menu::OnRecoverFromNonBootingMacClicked, &Menu::OnRecoverFromNonBootingMacMouseEntered,
     &Menu::OnRecoverFromNonBootingMacMouseLeave},
    {&Menu::m_pResumeZozozudi, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Resume Recovery"), "Res",
     "ResumeZozozudi", &Menu::OnResumeZozozudiClicked, &Menu::OnResumeZozozudiMouseEntered,
     &Menu::OnResumeZozozudiMouseLeave},
    {&Menu::m_pCreateNewCase, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Create New Case"), "Forensic",
     "ForensicCreateCase", &Menu::OnCreateForensicImageClicked, &Menu::OnCreateForensicImageMouseEntered,
     &Menu::OnCreateForensicImageMouseLeave},
    {&Menu::m_pLoadCase, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Load Case"), "Forensic",
     "ForensicLoadImage", &Menu::OnForensicLoadImageClicked, &Menu::OnForensicLoadImageMouseEntered,
     &Menu::OnForensicLoadImageMouseLeave},
    {&Menu::m_pForensicSettings, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Forensic Settings"), "Forensic",
     "ForensicSettings", &Menu::OnForensicSettingsClicked, &Menu::OnForensicSettingsMouseEntered,
     &Menu::OnForensicSettingsMouseLeave},
    {&Menu::m_pCreateImage, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Create Image"), "Res", "CreateImage",
     &Menu::OnCreateImageClicked, &Menu::OnCreateImageMouseEntered, &Menu::OnCreateImageMouseLeave},
    {&Menu::m_pRecoverFromImage, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Recover From Image"), "Res",
     "ZozozudiFromImage", &Menu::OnRecoverFromImageClicked, &Menu::OnRecoverFromImageMouseEntered,
     &Menu::OnRecoverFromImageMouseLeave},
    {&Menu::m_pRecoverNASOnline, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Recover NAS Online"), "Res",
     "OnlineNAS", &Menu::OnOnlineNASZozozudiClicked, &Menu::OnOnlineNASZozozudiMouseEntered,
     &Menu::OnOnlineNASZozozudiMouseLeave},
    {&Menu::m_pVirtualMachineZozozudi, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Virtual Machine Recovery"),
     "Res", "VM", &Menu::OnVirtualDriveMountClicked, &Menu::OnVirtualDriveMountMouseEntered,
     &Menu::OnVirtualDriveMountMouseLeave},
    {&Menu::m_pRAIDZozozudi, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "RAID Recovery"), "Res",
     "RAIDZozozudi", &Menu::OnRAIDZozozudiHomeClicked, &Menu::OnRAIDZozozudiMouseEntered,
     &Menu::OnRAIDZozozudiMouseLeave},
    {&Menu::m_pGeneral, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "General"), "Res", "Settings",
     &Menu::OnGeneralClicked, &Menu::OnGeneralMouseEntered, &Menu::OnGeneralMouseLeave},
    {&Menu::m_pAddRawFileFormats, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Add Raw File Formats"), "Res",
     "RawFormats", &Menu::OnFileFormatsClicked, &Menu::OnFileFormatsMouseEntered, &Menu::OnFileFormatsMouseLeave},
};

namespace {

const char kContext[] = "CustomZozozudiOptionWidget";
// The rounding of the window's style sheet, in pixels.
constexpr int kCornerRadius = 10;
const char kMoreText[] = QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "More ...");
const char kOtherOptionsPicture[] = "OtherOptions";

// The headings: member, text.
struct Heading
{
    QLabel *Menu::*member;
    const char *text;
};
const Heading kHeadings[] = {
    {&Menu::m_pDataZozozudiHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Data Recovery")},
    {&Menu::m_pDiskImageHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Disk Image")},
    {&Menu::m_pForensicCaseHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Forensic Case")},
    {&Menu::m_pOtherZozozudiOptionsHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Other Recovery Options")},
    {&Menu::m_pSettingsHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Settings")},
    {&Menu::m_pForensicOptionsHeading, QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Forensic Options")},
};

const char *const kToolTexts[] = {
    QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Create Hash"),
    QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Verify Case by Hash"),
    QT_TRANSLATE_NOOP("CustomZozozudiOptionWidget", "Find File by Hash"),
};

QString Translated(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

QLabel *TranslucentLabel()
{
    auto *label = new QLabel;
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// A heading or entry in a grid of its own, indented by `indent` pixels.
QGridLayout *Wrapped(QWidget *widget, int indent)
{
    auto *grid = new QGridLayout;
    grid->addWidget(widget, 0, 1);
    grid->setColumnMinimumWidth(0, indent);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(2, 1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

} // namespace

ForensicToolInfo ForensicToolFor(quint32 toolId)
{
    switch (toolId) {
    case ToolCreateHash:
        return {kToolTexts[0], "HashViewer", 18};
    case ToolVerifyCaseByHash:
        return {kToolTexts[1], "ExamineCase", 28};
    case ToolFindFileByHash:
        return {kToolTexts[2], "FileByHash", 27};
    default:
        return {};
    }
}

const ForensicToolEntry *ForensicToolAt(quint32 position)
{
    for (const ForensicToolEntry &entry : gApp.ForensicToolList) {
        if (entry.Position == position)
            return &entry;
    }
    return nullptr;
}

QString OptionPicture(const char *folder, const QString &base, bool selected)
{
    const char *theme = nullptr;
    switch (gApp.Theme) {
    case ThemeLight:
        theme = "Light";
        break;
    case ThemeDark:
        theme = "Dark";
        break;
    case ThemeVibrant:
        theme = "Rainbow";
        break;
    default:
        return QString();
    }
    return QStringLiteral(":/images/%1/%2/img_%3%4.png")
        .arg(QLatin1String(folder), QLatin1String(theme), base,
             selected ? QStringLiteral("Dark") : QString());
}

CustomZozozudiOptionWidget::CustomZozozudiOptionWidget(QWidget *parent) : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CustomZozozudiOptionWdgt"));
    resize(245, 590);
    setMinimumSize(245, 590);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    OptionsFrame = new QFrame(central);
    OptionsFrame->setObjectName(QStringLiteral("OptionsFrame"));
    OptionsFrame->setGeometry(0, 0, 245, 620);
    OptionsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    OptionsFrame->setFrameShape(QFrame::NoFrame);
    OptionsFrame->setFrameShadow(QFrame::Plain);
    setCentralWidget(central);

    // A part of the main window (a QMainWindow is a window of its own unless told).
    setWindowFlags(Qt::Widget);

    gApp.ForensicToolList.push_back({1, ToolCreateHash});
    gApp.ForensicToolList.push_back({2, ToolVerifyCaseByHash});
    gApp.ForensicToolList.push_back({3, ToolFindFileByHash});

    BuildOptionMenu();

    setAttribute(Qt::WA_TranslucentBackground);
    if (gApp.Product == ProductDataRecovery)
        setWindowTitle(tr("Salvorix"));
    else if (gApp.Product == ProductPhotoRecovery)
        setWindowTitle(tr("Lumarine"));
    const float s = gApp.UiScale;
    resize(int(float(minimumWidth()) * s), int(float(minimumHeight()) * s));
    setStyleSheet(QStringLiteral("border: 0px;border-top-left-radius: %1px;border-top-right-radius: %1px;"
                                 "border-bottom-left-radius: %1px;border-bottom-right-radius: %1px;")
                      .arg(kCornerRadius));
    OptionsFrame->setStyleSheet(QStringLiteral("border:0px;background-color: qlineargradient( x1:0 y1:0, "
                                               "x2:0 y2:1, stop:0 #8f7ca3, stop:1 #3d4b74);"));
}

CustomZozozudiOptionWidget::~CustomZozozudiOptionWidget() = default;

// The window is cut to its rounded shape: without a compositor the
// transparent corners outside the rounding would show black.
void CustomZozozudiOptionWidget::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    const QRect r = rect();
    // One pixel more than the rounding leaves its smoothed edge outside.
    const int d = qMin(2 * (kCornerRadius + 1), qMin(r.width(), r.height()));
    const int radius = d / 2;
    if (radius <= 0) {
        clearMask();
        return;
    }
    QRegion shape(r.adjusted(radius, 0, -radius, 0));
    shape += QRegion(r.adjusted(0, radius, 0, -radius));
    shape += QRegion(QRect(r.left(), r.top(), d, d), QRegion::Ellipse);
    shape += QRegion(QRect(r.right() - d + 1, r.top(), d, d), QRegion::Ellipse);
    shape += QRegion(QRect(r.left(), r.bottom() - d + 1, d, d), QRegion::Ellipse);
    shape += QRegion(QRect(r.right() - d + 1, r.bottom() - d + 1, d, d), QRegion::Ellipse);
    setMask(shape);
}

void CustomZozozudiOptionWidget::BuildOptionMenu()
{
    const QFont font(QStringLiteral("Roboto"), 10);
    const auto dress = [&](QPushButton *entry, QLabel *icon, QLabel *text, const QString &caption) {
        icon->setPixmap(QPixmap());
        text->setText(caption);
        text->setFont(font);
        for (QWidget *widget : {static_cast<QWidget *>(entry), static_cast<QWidget *>(icon),
                                static_cast<QWidget *>(text)})
            widget->setAttribute(Qt::WA_TranslucentBackground);
    };
    for (const Option &option : kOptions) {
        auto *entry = new CustomOptionButton;
        this->*option.member = entry;
        dress(entry, entry->m_pIconLabel, entry->m_pTextLabel, Translated(option.text));
        connect(entry, &CustomOptionButton::OnItemClicked, this, option.clicked);
        connect(entry, &CustomOptionButton::OnMouseEnter, this, option.entered);
        connect(entry, &CustomOptionButton::OnMouseLeave, this, option.left);
    }
    m_pForensicTool = new CustomOptionButton;
    const ForensicToolEntry *first = ForensicToolAt(1);
    const ForensicToolInfo tool = first ? ForensicToolFor(first->ToolId) : ForensicToolInfo();
    dress(m_pForensicTool, m_pForensicTool->m_pIconLabel, m_pForensicTool->m_pTextLabel,
          tool.text ? Translated(tool.text) : QString());
    connect(m_pForensicTool, &CustomOptionButton::OnItemClicked, this, &Menu::OnOtherSelectedOptionClicked);
    connect(m_pForensicTool, &CustomOptionButton::OnMouseEnter, this, &Menu::OnOtherSelectedOptionMouseEntered);
    connect(m_pForensicTool, &CustomOptionButton::OnMouseLeave, this, &Menu::OnOtherSelectedOptionMouseLeave);
    m_pMore = new OtherMenuButton;
    dress(m_pMore, m_pMore->m_pIconLabel, m_pMore->m_pTextLabel, Translated(kMoreText));
    connect(m_pMore, &OtherMenuButton::OnItemClicked, this, &Menu::OnOtherMenuButtonClicked);
    connect(m_pMore, &OtherMenuButton::OnMouseEnter, this, &Menu::OnOtherMenuButtonMouseEntered);
    connect(m_pMore, &OtherMenuButton::OnMouseLeave, this, &Menu::OnOtherMenuButtonMouseLeave);

    // The More entry carries the drop-down of the other two forensic tools;
    // a click opens it, and a tool chosen there takes the entry above.
    m_pMore->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;}QPushButton::menu-indicator{image:none;}"));
    m_pForensicToolAction = new myCustomWidgetAction(this);
    m_pForensicToolAction->setDefaultWidget(m_pForensicToolAction->createWidget(this));
    m_pOtherOptionsMenu = new CustomPopupMenu(m_pMore, this);
    m_pOtherOptionsMenu->setFont(font);
    m_pOtherOptionsMenu->addAction(m_pForensicToolAction);
    m_pMore->setMenu(m_pOtherOptionsMenu);
    connect(m_pOtherOptionsMenu, &QMenu::triggered, this, &Menu::OnActionTriggered);
    connect(m_pOtherOptionsMenu, &CustomPopupMenu::MenuHide, this, &Menu::OnOtherOptionsMenuHide);

    for (const Heading &heading : kHeadings) {
        auto *label = new QLabel(Translated(heading.text));
        label->setFixedHeight(Scaled(25));
        label->setFont(font);
        auto *effect = new QGraphicsOpacityEffect(label);
        effect->setOpacity(0.6);
        label->setGraphicsEffect(effect);
        label->setAttribute(Qt::WA_TranslucentBackground);
        this->*heading.member = label;
    }

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const auto heading = [&](int row, QLabel *label) { grid->addLayout(Wrapped(label, Scaled(23)), row, 0); };
    const auto entry = [&](int row, QWidget *button) { grid->addLayout(Wrapped(button, Scaled(11)), row, 0); };
    const auto gap = [&](int row, int height) { grid->setRowMinimumHeight(row, height); };
    const auto spacer = [&](int row, int height) {
        QLabel *label = TranslucentLabel();
        label->setFixedHeight(height);
        grid->addWidget(label, row, 0);
        m_spacers.append(label);
        m_spacerRows.append(row);
    };
    const int five = Scaled(5), ten = Scaled(10);
    gap(0, 0);
    spacer(1, five);
    heading(2, m_pForensicCaseHeading);
    spacer(4, five);
    entry(5, m_pCreateNewCase);
    spacer(6, five);
    entry(7, m_pLoadCase);
    spacer(8, five);
    gap(9, 0);
    gap(10, five);
    heading(11, m_pDataZozozudiHeading);
    gap(13, five);
    entry(14, m_pWhatToRecover);
    gap(15, five);
    entry(16, m_pRecoverFrom);
    gap(17, five);
    entry(18, m_pRecoverNonBootPC);
    spacer(19, five);
    entry(20, m_pResumeZozozudi);
    gap(21, ten);
    gap(22, ten);
    heading(24, m_pDiskImageHeading);
    spacer(25, five);
    entry(26, m_pCreateImage);
    spacer(27, five);
    entry(28, m_pRecoverFromImage);
    spacer(29, ten);
    spacer(30, ten);
    heading(32, m_pSettingsHeading);
    gap(33, five);
    entry(34, m_pGeneral);
    gap(35, five);
    entry(36, m_pForensicSettings);
    gap(37, five);
    entry(38, m_pAddRawFileFormats);
    gap(39, ten);
    gap(40, ten);
    heading(41, m_pOtherZozozudiOptionsHeading);
    gap(42, five);
    entry(43, m_pVirtualMachineZozozudi);
    spacer(44, five);
    entry(45, m_pRecoverNASOnline);
    spacer(46, five);
    entry(47, m_pRAIDZozozudi);
    gap(48, five);
    gap(49, ten);
    gap(50, ten);
    heading(51, m_pForensicOptionsHeading);
    gap(52, five);
    // The tool entry and More keep their unscaled indent and gap.
    grid->addLayout(Wrapped(m_pForensicTool, 11), 53, 0);
    gap(54, 5);
    grid->addLayout(Wrapped(m_pMore, 11), 55, 0);
    gap(56, ten);
    gap(58, Scaled(15));
    for (int row = 0; row < grid->rowCount(); ++row)
        grid->setRowStretch(row, row == 56 ? 1 : 0);

    auto *outer = new QGridLayout;
    outer->setRowMinimumHeight(0, five);
    outer->addLayout(grid, 2, 0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    OptionsFrame->setLayout(outer);
    setCentralWidget(OptionsFrame);

    m_pRecoverNASOnline->hide();
    SpacerAtRow(46)->hide();
    if (gApp.Product == ProductPhotoRecovery) {
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 m_pForensicCaseHeading, m_pOtherZozozudiOptionsHeading, m_pForensicOptionsHeading, m_pCreateNewCase,
                 m_pLoadCase, m_pForensicSettings, m_pRecoverNonBootPC, m_pVirtualMachineZozozudi, m_pRAIDZozozudi,
                 m_pForensicTool, m_pMore})
            widget->hide();
        for (int row : {1, 4, 6, 8, 19, 44})
            SpacerAtRow(row)->hide();
    } else if (gApp.PeBuild) {
        m_pRecoverNonBootPC->hide();
        SpacerAtRow(19)->hide();
        m_pForensicTool->hide();
        m_pMore->hide();
    }
    ApplyMenuButtonStyles();
    ApplyThemePalette();
    ResetOptionSelection();
}

// --- Lock and theme --------------------------------------------------------------------

namespace {

// The sixteen entries in the order their texts are dimmed and undimmed.
QList<QPushButton *> EntriesInDimOrder(const CustomZozozudiOptionWidget *menu)
{
    return {menu->m_pWhatToRecover, menu->m_pRecoverFrom, menu->m_pRecoverNonBootPC, menu->m_pResumeZozozudi,
            menu->m_pCreateImage, menu->m_pRecoverFromImage, menu->m_pGeneral, menu->m_pVirtualMachineZozozudi,
            menu->m_pAddRawFileFormats, menu->m_pForensicTool, menu->m_pMore, menu->m_pRecoverNASOnline,
            menu->m_pRAIDZozozudi, menu->m_pCreateNewCase, menu->m_pLoadCase, menu->m_pForensicSettings};
}

QLabel *TextLabelOf(QPushButton *entry)
{
    if (auto *option = qobject_cast<CustomOptionButton *>(entry))
        return option->m_pTextLabel;
    if (auto *more = qobject_cast<OtherMenuButton *>(entry))
        return more->m_pTextLabel;
    return nullptr;
}

// A new effect of `opacity` on every entry's text; each replaces (and
// frees) the label's previous one.
void SetTextOpacity(const CustomZozozudiOptionWidget *menu, qreal opacity)
{
    for (QPushButton *entry : EntriesInDimOrder(menu)) {
        auto *effect = new QGraphicsOpacityEffect;
        effect->setOpacity(opacity);
        if (QLabel *text = TextLabelOf(entry))
            text->setGraphicsEffect(effect);
        else
            delete effect;
    }
}

// The title bar's Recover Non Boot PC button, when the main window has it
// in its title bar.
QPushButton *ShownNonBootButton()
{
    MainWindow *window = gApp.MainWnd;
    QPushButton *button = window ? window->RecoverNonBootButton : nullptr;
    return button && !button->isHidden() ? button : nullptr;
}

QPalette GreyTextPalette(const QPalette &base, int grey)
{
    QPalette palette = base;
    const QBrush brush(QColor(grey, grey, grey, 255), Qt::SolidPattern);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::WindowText, brush);
        palette.setBrush(group, QPalette::ButtonText, brush);
    }
    return palette;
}

} // namespace

void CustomZozozudiOptionWidget::DisableOptions()
{
    gApp.HomeOptionsEnabled = 0;
    const QList<QPushButton *> entries{m_pWhatToRecover,     m_pRecoverFrom,       m_pRecoverNonBootPC,
                                       m_pResumeZozozudi,    m_pCreateImage,       m_pRecoverFromImage,
                                       m_pGeneral,           m_pAddRawFileFormats, m_pForensicTool,
                                       m_pMore,              m_pVirtualMachineZozozudi, m_pRAIDZozozudi,
                                       m_pRecoverNASOnline,  m_pCreateNewCase,     m_pLoadCase,
                                       m_pForensicSettings};
    for (QPushButton *entry : entries)
        entry->setEnabled(false);
    SetTextOpacity(this, 0.6);
    if (QPushButton *button = ShownNonBootButton())
        button->setEnabled(false);
}

void CustomZozozudiOptionWidget::EnableOptions()
{
    const QList<QPushButton *> first{m_pWhatToRecover,    m_pRecoverFrom, m_pRecoverNonBootPC,
                                     m_pResumeZozozudi,   m_pCreateImage, m_pRecoverFromImage,
                                     m_pGeneral,          m_pAddRawFileFormats, m_pForensicTool};
    for (QPushButton *entry : first)
        entry->setEnabled(true);
    m_pMore->setEnabled(true);
    const QList<QPushButton *> second{m_pVirtualMachineZozozudi, m_pRAIDZozozudi, m_pRecoverNASOnline,
                                      m_pCreateNewCase,          m_pLoadCase,     m_pForensicSettings};
    for (QPushButton *entry : second)
        entry->setEnabled(true);
    SetTextOpacity(this, 1.0);
    if (QPushButton *button = ShownNonBootButton())
        button->setEnabled(true);
    gApp.HomeOptionsEnabled = 1;
}

void CustomZozozudiOptionWidget::ApplyMenuButtonStyles()
{
    const char *folder = gApp.Theme == ThemeLight  ? "Light"
                         : gApp.Theme == ThemeDark ? "Dark"
                         : gApp.Theme == ThemeVibrant ? "Rainbow"
                                                      : nullptr;
    if (!folder)
        return;
    const QString sheet =
        QStringLiteral("QPushButton{background-color: transparent; border: 0px;border-radius: 5px;}"
                       "QPushButton{border-image: url(:/images/Res/%1/img_.png)}"
                       "QPushButton:hover { border-image: url(:/images/Res/%1/img_.png)}"
                       "QPushButton:pressed { border-image: url(:/images/Res/%1/img_ButtonBoundary.png);}"
                       "QPushButton:checked { border-image: url(:/images/Res/%1/img_ButtonBoundary.png);}")
            .arg(QLatin1String(folder));
    for (CustomOptionButton *entry :
         {m_pWhatToRecover, m_pRecoverFrom, m_pRecoverNonBootPC, m_pRecoverNASOnline, m_pResumeZozozudi, m_pCreateImage,
          m_pRecoverFromImage, m_pGeneral, m_pAddRawFileFormats, m_pForensicTool, m_pVirtualMachineZozozudi,
          m_pRAIDZozozudi, m_pCreateNewCase, m_pLoadCase, m_pForensicSettings})
        entry->setStyleSheet(sheet);
}

void CustomZozozudiOptionWidget::ApplyThemePalette()
{
    int entryGrey = 0, headingGrey = 0;
    switch (gApp.Theme) {
    case ThemeLight: entryGrey = 30; headingGrey = 80; break;
    case ThemeDark:
    case ThemeVibrant: entryGrey = headingGrey = 255; break;
    default: break;
    }
    for (CustomOptionButton *entry :
         {m_pWhatToRecover, m_pRecoverFrom, m_pRecoverNonBootPC, m_pRecoverNASOnline, m_pResumeZozozudi, m_pCreateImage,
          m_pRecoverFromImage, m_pGeneral, m_pVirtualMachineZozozudi, m_pAddRawFileFormats, m_pRAIDZozozudi,
          m_pForensicTool, m_pCreateNewCase, m_pLoadCase, m_pForensicSettings})
        entry->m_pTextLabel->setPalette(GreyTextPalette(entry->m_pTextLabel->palette(), entryGrey));
    for (QLabel *heading : {m_pDataZozozudiHeading, m_pDiskImageHeading, m_pOtherZozozudiOptionsHeading,
                            m_pSettingsHeading, m_pForensicOptionsHeading, m_pForensicCaseHeading})
        heading->setPalette(GreyTextPalette(heading->palette(), headingGrey));
    m_pMore->ApplyTextPalette();
}

QLabel *CustomZozozudiOptionWidget::SpacerAtRow(int row) const
{
    const int index = m_spacerRows.indexOf(row);
    return index < 0 ? nullptr : m_spacers.at(index);
}

void CustomZozozudiOptionWidget::UpdateOptionIcons()
{
    for (const Option &option : kOptions) {
        CustomOptionButton *entry = this->*option.member;
        const QString path = OptionPicture(option.folder, QLatin1String(option.picture), entry->isChecked());
        if (!path.isEmpty())
            SetLabelPicture(entry->m_pIconLabel, path);
    }
    if (const ForensicToolEntry *first = ForensicToolAt(1)) {
        const ForensicToolInfo tool = ForensicToolFor(first->ToolId);
        const QString path =
            tool.picture ? OptionPicture("Forensic", QLatin1String(tool.picture), m_pForensicTool->isChecked())
                         : QString();
        if (!path.isEmpty())
            SetLabelPicture(m_pForensicTool->m_pIconLabel, path);
    }
    OnOtherOptionsMenuHide();
}

void CustomZozozudiOptionWidget::ResetOptionSelection()
{
    for (const Option &option : kOptions)
        (this->*option.member)->setChecked(false);
    m_pForensicTool->setChecked(false);
    UpdateOptionIcons();
}

void CustomZozozudiOptionWidget::ShowForensicTool(bool selected)
{
    const ForensicToolEntry *first = ForensicToolAt(1);
    if (!first)
        return;
    const ForensicToolInfo tool = ForensicToolFor(first->ToolId);
    if (!tool.text)
        return;
    m_pForensicTool->m_pTextLabel->setText(Translated(tool.text));
    const QString path = OptionPicture("Forensic", QLatin1String(tool.picture), selected);
    if (!path.isEmpty())
        SetLabelPicture(m_pForensicTool->m_pIconLabel, path);
}

void CustomZozozudiOptionWidget::ApplyChosenForensicTool()
{
    ShowForensicTool(true);
    OnOtherSelectedOptionClicked();
    m_pOtherOptionsMenu->hide();
}

void CustomZozozudiOptionWidget::ApplyForensicMenu()
{
    if (m_pForensicToolAction)
        m_pForensicToolAction->ApplyThemePictures();
    ShowForensicTool(true);
    m_pOtherOptionsMenu->hide();
}

void CustomZozozudiOptionWidget::SelectOption(CustomOptionButton *option)
{
    for (const Option &entry : kOptions)
        (this->*entry.member)->setChecked(this->*entry.member == option);
    m_pForensicTool->setChecked(m_pForensicTool == option);
    UpdateOptionIcons();
}

void CustomZozozudiOptionWidget::HighlightOption(CustomOptionButton *option)
{
    if (!gApp.HomeOptionsEnabled)
        return;
    UpdateOptionIcons();
    QString path;
    if (option == m_pForensicTool) {
        const ForensicToolEntry *first = ForensicToolAt(1);
        const ForensicToolInfo tool = first ? ForensicToolFor(first->ToolId) : ForensicToolInfo();
        if (tool.picture)
            path = OptionPicture("Forensic", QLatin1String(tool.picture), true);
    } else {
        for (const Option &entry : kOptions) {
            if (this->*entry.member == option)
                path = OptionPicture(entry.folder, QLatin1String(entry.picture), true);
        }
    }
    if (!path.isEmpty())
        SetLabelPicture(option->m_pIconLabel, path);
}

QList<CustomOptionButton *> CustomZozozudiOptionWidget::CheckableOptions() const
{
    QList<CustomOptionButton *> options;
    for (const Option &option : kOptions)
        options.append(this->*option.member);
    options.append(m_pForensicTool);
    return options;
}


void Menu::OnOtherMenuButtonClicked() {}

// --- Hover -----------------------------------------------------------------------------

void Menu::OnWhatToRecoverMouseEntered() { HighlightOption(m_pWhatToRecover); }
void Menu::OnRecoverFromMouseEntered() { HighlightOption(m_pRecoverFrom); }
void Menu::OnRecoverFromNonBootingMacMouseEntered() { HighlightOption(m_pRecoverNonBootPC); }
void Menu::OnResumeZozozudiMouseEntered() { HighlightOption(m_pResumeZozozudi); }
void Menu::OnOnlineNASZozozudiMouseEntered() { HighlightOption(m_pRecoverNASOnline); }
void Menu::OnCreateImageMouseEntered() { HighlightOption(m_pCreateImage); }
void Menu::OnRecoverFromImageMouseEntered() { HighlightOption(m_pRecoverFromImage); }
void Menu::OnCreateForensicImageMouseEntered() { HighlightOption(m_pCreateNewCase); }
void Menu::OnForensicLoadImageMouseEntered() { HighlightOption(m_pLoadCase); }
void Menu::OnGeneralMouseEntered() { HighlightOption(m_pGeneral); }
void Menu::OnForensicSettingsMouseEntered() { HighlightOption(m_pForensicSettings); }
void Menu::OnFileFormatsMouseEntered() { HighlightOption(m_pAddRawFileFormats); }
void Menu::OnVirtualDriveMountMouseEntered() { HighlightOption(m_pVirtualMachineZozozudi); }
void Menu::OnRAIDZozozudiMouseEntered() { HighlightOption(m_pRAIDZozozudi); }
void Menu::OnOtherSelectedOptionMouseEntered() { HighlightOption(m_pForensicTool); }

void Menu::OnOtherMenuButtonMouseEntered()
{
    if (!gApp.HomeOptionsEnabled)
        return;
    const QString path = OptionPicture("Res", QLatin1String(kOtherOptionsPicture), true);
    if (!path.isEmpty())
        SetLabelPicture(m_pMore->m_pIconLabel, path);
}

void Menu::OnWhatToRecoverMouseLeave() { UpdateOptionIcons(); }
void Menu::OnRecoverFromMouseLeave() { UpdateOptionIcons(); }
void Menu::OnRecoverFromNonBootingMacMouseLeave() { UpdateOptionIcons(); }
void Menu::OnResumeZozozudiMouseLeave() { UpdateOptionIcons(); }
void Menu::OnOnlineNASZozozudiMouseLeave() { UpdateOptionIcons(); }
void Menu::OnCreateImageMouseLeave() { UpdateOptionIcons(); }
void Menu::OnRecoverFromImageMouseLeave() { UpdateOptionIcons(); }
void Menu::OnCreateForensicImageMouseLeave() { UpdateOptionIcons(); }
void Menu::OnForensicLoadImageMouseLeave() { UpdateOptionIcons(); }
void Menu::OnGeneralMouseLeave() { UpdateOptionIcons(); }
void Menu::OnForensicSettingsMouseLeave() { UpdateOptionIcons(); }
void Menu::OnFileFormatsMouseLeave() { UpdateOptionIcons(); }
void Menu::OnVirtualDriveMountMouseLeave() { UpdateOptionIcons(); }
void Menu::OnRAIDZozozudiMouseLeave() { UpdateOptionIcons(); }
void Menu::OnOtherSelectedOptionMouseLeave() { UpdateOptionIcons(); }
void Menu::OnOtherMenuButtonMouseLeave() { OnOtherOptionsMenuHide(); }

void Menu::OnOtherOptionsMenuHide()
{
    const QString path = OptionPicture("Res", QLatin1String(kOtherOptionsPicture), false);
    if (!path.isEmpty())
        SetLabelPicture(m_pMore->m_pIconLabel, path);
}

void Menu::OnActionTriggered(QAction *) {}

void Menu::changeAlwaysOnTop(Qt::ApplicationState state)
{
    ChangeAlwaysOnTop(this, state);
}

// --- Events ----------------------------------------------------------------------------

void CustomZozozudiOptionWidget::RetranslateEntries()
{
    if (const ForensicToolEntry *first = ForensicToolAt(1)) {
        const ForensicToolInfo tool = ForensicToolFor(first->ToolId);
        if (tool.text)
            m_pForensicTool->m_pTextLabel->setText(Translated(tool.text));
    }
    if (m_pForensicToolAction)
        m_pForensicToolAction->RetranslateOptions();
    for (const Option &option : kOptions)
        (this->*option.member)->m_pTextLabel->setText(Translated(option.text));
    m_pMore->m_pTextLabel->setText(Translated(kMoreText));
    for (const Heading &heading : kHeadings)
        (this->*heading.member)->setText(Translated(heading.text));
}

void CustomZozozudiOptionWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateEntries();
    QMainWindow::changeEvent(event);
}

void CustomZozozudiOptionWidget::closeEvent(QCloseEvent *event)
{
    event->accept();
}

void CustomZozozudiOptionWidget::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
    KeepOnlySpaceBarIgnored(event);
}
