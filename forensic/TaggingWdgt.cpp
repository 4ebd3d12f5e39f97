#include "forensic/TaggingWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace {

const char *const kChipPictures[kTagCount] = {
    ":/images/Forensic/img_Red.png",    ":/images/Forensic/img_Blue.png",   ":/images/Forensic/img_Cyan.png",
    ":/images/Forensic/img_Green.png",  ":/images/Forensic/img_Purple.png", ":/images/Forensic/img_Orange.png",
    ":/images/Forensic/img_LightGreen.png", ":/images/Forensic/img_Bookmark.png"};

QFrame *TaggingWdgt::*const kFrames[kTagCount] = {
    &TaggingWdgt::Tag1Frame, &TaggingWdgt::Tag2Frame, &TaggingWdgt::Tag3Frame, &TaggingWdgt::Tag4Frame,
    &TaggingWdgt::Tag5Frame, &TaggingWdgt::Tag6Frame, &TaggingWdgt::Tag7Frame, &TaggingWdgt::BookMarkFrame};
QCheckBox *TaggingWdgt::*const kBoxes[kTagCount] = {
    &TaggingWdgt::Tag1CheckBox, &TaggingWdgt::Tag2CheckBox, &TaggingWdgt::Tag3CheckBox,
    &TaggingWdgt::Tag4CheckBox, &TaggingWdgt::Tag5CheckBox, &TaggingWdgt::Tag6CheckBox,
    &TaggingWdgt::Tag7CheckBox, &TaggingWdgt::BookMarkCheckBox};
QLabel *TaggingWdgt::*const kChips[kTagCount] = {
    &TaggingWdgt::Tag1PixLabel, &TaggingWdgt::Tag2PixLabel, &TaggingWdgt::Tag3PixLabel,
    &TaggingWdgt::Tag4PixLabel, &TaggingWdgt::Tag5PixLabel, &TaggingWdgt::Tag6PixLabel,
    &TaggingWdgt::Tag7PixLabel, &TaggingWdgt::BookMarkPixLabel};
QLabel *TaggingWdgt::*const kCaptions[kTagCount] = {
    &TaggingWdgt::Tag1TextLabel, &TaggingWdgt::Tag2TextLabel, &TaggingWdgt::Tag3TextLabel,
    &TaggingWdgt::Tag4TextLabel, &TaggingWdgt::Tag5TextLabel, &TaggingWdgt::Tag6TextLabel,
    &TaggingWdgt::Tag7TextLabel, &TaggingWdgt::BookMarkTextLabel};

// Each row's frame, check box, chip and caption.
const char *const kRowParts[kTagCount][4] = {
    {"Tag1Frame", "Tag1CheckBox", "Tag1PixLabel", "Tag1TextLabel"},
    {"Tag2Frame", "Tag2CheckBox", "Tag2PixLabel", "Tag2TextLabel"},
    {"Tag3Frame", "Tag3CheckBox", "Tag3PixLabel", "Tag3TextLabel"},
    {"Tag4Frame", "Tag4CheckBox", "Tag4PixLabel", "Tag4TextLabel"},
    {"Tag5Frame", "Tag5CheckBox", "Tag5PixLabel", "Tag5TextLabel"},
    {"Tag6Frame", "Tag6CheckBox", "Tag6PixLabel", "Tag6TextLabel"},
    {"Tag7Frame", "Tag7CheckBox", "Tag7PixLabel", "Tag7TextLabel"},
    {"BookMarkFrame", "BookMarkCheckBox", "BookMarkPixLabel", "BookMarkTextLabel"}};

// The design rectangles of the form, the same for every language.
const GeometryRow &LoadGeometryTable()
{
    static const GeometryRow row = [] {
        GeometryRow r{AllLanguages, QSize(136, 245), {}};
        const auto place = [&r](const char *name, const QRect &rect) { r.places << WidgetPlace{name, rect, false}; };
        place("frame", QRect(0, 0, 136, 245));
        place("OptionsFrame", QRect(6, 4, 126, 241));
        place("label", QRect(2, 0, 121, 18));
        place("lineLabel2", QRect(2, 19, 122, 1));
        for (int i = 0; i < kTagCount; ++i) {
            const int y = i == kTagCount - 1 ? 190 : 24 + 23 * i;
            place(kRowParts[i][0], QRect(2, y, 122, 21));
            place(kRowParts[i][1], QRect(4, 4, 12, 12));
            place(kRowParts[i][2], QRect(20, 4, 12, 12));
            place(kRowParts[i][3], QRect(36, 2, 84, 16));
        }
        place("lineLabel", QRect(2, 186, 122, 1));
        place("lineLabel3", QRect(2, 214, 122, 1));
        place("CancelButton", QRect(22, 220, 50, 16));
        place("ApplyButton", QRect(76, 220, 44, 16));
        return r;
    }();
    return row;
}

std::unique_ptr<platform::SettingsStore> UserStore()
{
    return platform::Settings().Open(UserStoreLocation(gApp.Product));
}

// The tag buttons' picture of the theme: normal, or the dark one of hover,
// press and the checked state.
QString TagButtonPicture(bool dark)
{
    switch (gApp.Theme) {
    case ThemeVibrant:
        return dark ? QStringLiteral(":/images/Forensic/Rainbow/img_TagButtonDark.png")
                    : QStringLiteral(":/images/Forensic/Rainbow/img_TagButton.png");
    case ThemeDark:
        return dark ? QStringLiteral(":/images/Forensic/Dark/img_TagButtonDark.png")
                    : QStringLiteral(":/images/Forensic/Dark/img_TagButton.png");
    default:
        return dark ? QStringLiteral(":/images/Forensic/Light/img_TagButtonDark.png")
                    : QStringLiteral(":/images/Forensic/Light/img_TagButton.png");
    }
}

QFrame *AddFrame(QWidget *parent, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setFrameShadow(QFrame::Plain);
    return frame;
}

QLabel *AddLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

} // namespace

QString TagNameKey(int tag)
{
    return tag == kBookmarkTag ? QStringLiteral("BookMarkName") : QStringLiteral("Tag%1Name").arg(tag);
}

QString TagMarkKey(int tag)
{
    return tag == kBookmarkTag ? QStringLiteral("BookMark") : QStringLiteral("Tag%1Mark").arg(tag);
}

QString DefaultTagName(int tag)
{
    return tag == kBookmarkTag ? QCoreApplication::translate("TaggingWdgt", "Bookmark")
                               : QCoreApplication::translate("TaggingWdgt", "Category %1").arg(tag);
}

QString StoredTagName(const platform::SettingsStore *store, int tag)
{
    const QString name = store ? store->Value(TagNameKey(tag)).toString() : QString();
    return name.isEmpty() ? DefaultTagName(tag) : name;
}

QIcon TagPicture(int tag)
{
    if (tag < 1 || tag > kTagCount)
        return QIcon();
    return QIcon(QLatin1String(kChipPictures[tag - 1]));
}

TaggingWdgt::TaggingWdgt(QWidget *parent) : QDialog(parent)
{
    // The form.
    setObjectName(QStringLiteral("TaggingWdgt"));
    const QFont small(QStringLiteral("Roboto"), 8);
    frame = AddFrame(this, QStringLiteral("frame"));
    OptionsFrame = AddFrame(frame, QStringLiteral("OptionsFrame"));
    OptionsFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label = AddLabel(OptionsFrame, QStringLiteral("label"));
    label->setWordWrap(true);
    label->setFont(small);
    lineLabel2 = AddLabel(OptionsFrame, QStringLiteral("lineLabel2"));
    for (int i = 0; i < kTagCount; ++i) {
        if (i == kTagCount - 1)
            lineLabel = AddLabel(OptionsFrame, QStringLiteral("lineLabel"));
        QFrame *row = AddFrame(OptionsFrame, QLatin1String(kRowParts[i][0]));
        this->*kFrames[i] = row;
        auto *box = new QCheckBox(row);
        box->setObjectName(QLatin1String(kRowParts[i][1]));
        this->*kBoxes[i] = box;
        this->*kChips[i] = AddLabel(row, QLatin1String(kRowParts[i][2]));
        QLabel *caption = AddLabel(row, QLatin1String(kRowParts[i][3]));
        caption->setFont(small);
        // The user names the tags: shown as typed, never as markup.
        caption->setTextFormat(Qt::PlainText);
        this->*kCaptions[i] = caption;
    }
    lineLabel3 = AddLabel(OptionsFrame, QStringLiteral("lineLabel3"));
    CancelButton = new QPushButton(OptionsFrame);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    ApplyButton = new QPushButton(OptionsFrame);
    ApplyButton->setObjectName(QStringLiteral("ApplyButton"));
    for (QPushButton *button : {CancelButton, ApplyButton}) {
        button->setCheckable(true);
        button->setFont(small);
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    }
    for (QLabel *separator : {lineLabel, lineLabel2, lineLabel3})
        separator->setScaledContents(true);
    for (QLabel *chip : PixLabels())
        chip->setScaledContents(true);
    RetranslateUi();

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_TranslucentBackground);
    ApplyTranslucency();
    SetThemePalette();
    setStyleSheet(QStringLiteral("border: 0px;border-top-left-radius: 5px;border-top-right-radius: 5px;"
                                 "border-bottom-left-radius: 5px;border-bottom-right-radius: 5px;"));
    ApplyButtonAndCheckStyles();
    for (int i = 0; i < kTagCount; ++i)
        (this->*kChips[i])->setPixmap(QPixmap(QLatin1String(kChipPictures[i])));
    const QPixmap separator(ThemePicture(QStringLiteral("img_GeneralSep1.png")));
    for (QLabel *line : {lineLabel, lineLabel2, lineLabel3})
        line->setPixmap(separator);
    ApplyScaledGeometry();
    ApplyButton->installEventFilter(this);
    CancelButton->installEventFilter(this);
}

QList<QCheckBox *> TaggingWdgt::TagCheckBoxes() const
{
    QList<QCheckBox *> boxes;
    for (QCheckBox *TaggingWdgt::*box : kBoxes)
        boxes << this->*box;
    return boxes;
}

QList<QLabel *> TaggingWdgt::TagTextLabels() const
{
    QList<QLabel *> captions;
    for (QLabel *TaggingWdgt::*caption : kCaptions)
        captions << this->*caption;
    return captions;
}

QList<QFrame *> TaggingWdgt::RowFrames() const
{
    QList<QFrame *> rows;
    for (QFrame *TaggingWdgt::*row : kFrames)
        rows << this->*row;
    return rows;
}

QList<QLabel *> TaggingWdgt::PixLabels() const
{
    QList<QLabel *> chips;
    for (QLabel *TaggingWdgt::*chip : kChips)
        chips << this->*chip;
    return chips;
}

void TaggingWdgt::RetranslateUi()
{
    setWindowTitle(QString());
    label->setText(QCoreApplication::translate("TaggingWdgt", "Select Tags"));
    CancelButton->setText(QCoreApplication::translate("TaggingWdgt", "Cancel"));
    ApplyButton->setText(QCoreApplication::translate("TaggingWdgt", "OK"));
}

void TaggingWdgt::ApplyTranslucency()
{
    QList<QWidget *> widgets;
    for (QFrame *row : RowFrames())
        widgets << row;
    for (QLabel *chip : PixLabels())
        widgets << chip;
    for (QLabel *caption : TagTextLabels())
        widgets << caption;
    widgets << label << lineLabel << lineLabel2 << lineLabel3;
    for (QWidget *widget : widgets)
        widget->setAttribute(Qt::WA_TranslucentBackground);
    for (QLabel *line : {lineLabel, lineLabel2, lineLabel3}) {
        auto *effect = new QGraphicsOpacityEffect(line);
        effect->setOpacity(0.2);
        line->setGraphicsEffect(effect);
    }
}

void TaggingWdgt::SetThemePalette()
{
    const QColor colour = gApp.Theme == ThemeVibrant ? QColor(255, 255, 255)
                          : gApp.Theme == ThemeDark  ? QColor(171, 171, 171)
                                                     : QColor(0, 0, 0);
    QList<QLabel *> labels = PixLabels() + TagTextLabels();
    labels << label << lineLabel << lineLabel2 << lineLabel3;
    for (QLabel *widget : labels)
        SetWindowTextColor(widget, colour);
}

void TaggingWdgt::ApplyButtonAndCheckStyles()
{
    const QString text = gApp.Theme == ThemeDark || gApp.Theme == ThemeVibrant ? QStringLiteral("#FFFFFF")
                                                                                 : QStringLiteral("#000000");
    const QString sheet =
        QStringLiteral("QPushButton{background-color: transparent; border: 0px; border-radius: 0px; color: %1;"
                       "border-image: url(%2);}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked{border-image: url(%3);}")
            .arg(text, TagButtonPicture(false), TagButtonPicture(true));
    ApplyButton->setStyleSheet(sheet);
    CancelButton->setStyleSheet(sheet);
    const QString boxSheet = FullCheckBoxStyle(10.0f);
    for (QCheckBox *box : TagCheckBoxes())
        box->setStyleSheet(boxSheet);
}

void TaggingWdgt::ApplyScaledGeometry()
{
    ApplyGeometryRow(this, LoadGeometryTable());
}

void TaggingWdgt::MoveBelowAnchor(const QRect &window, const QRect &anchor)
{
    const int x = window.x() + anchor.x();
    const int y = int(float(window.y() + anchor.y()) + 100.0f * gApp.UiScale);
    move(x, y);
}

void TaggingWdgt::LoadTags()
{
    const auto store = UserStore();
    const QList<QCheckBox *> boxes = TagCheckBoxes();
    const QList<QLabel *> captions = TagTextLabels();
    for (int i = 0; i < kTagCount; ++i) {
        const int tag = i + 1;
        if (store && store->Contains(TagMarkKey(tag))) {
            boxes[i]->setChecked(store->Value(TagMarkKey(tag)).toBool());
        } else {
            if (store)
                store->SetValue(TagMarkKey(tag), true);
            boxes[i]->setChecked(true);
        }
        if (store && store->Contains(TagNameKey(tag))) {
            captions[i]->setText(StoredTagName(store.get(), tag));
        } else {
            if (store)
                store->SetValue(TagNameKey(tag), DefaultTagName(tag));
            captions[i]->setText(DefaultTagName(tag));
        }
    }
    if (store)
        store->Sync();
}

void TaggingWdgt::SaveTagMarks()
{
    const auto store = UserStore();
    if (!store)
        return;
    const QList<QCheckBox *> boxes = TagCheckBoxes();
    for (int i = 0; i < kTagCount; ++i)
        store->SetValue(TagMarkKey(i + 1), boxes[i]->isChecked());
    store->Sync();
}

bool TaggingWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ApplyButton || watched == CancelButton) && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return false;
}

void TaggingWdgt::keyPressEvent(QKeyEvent *event)
{
    QDialog::keyPressEvent(event);
}

void TaggingWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslateUi();
        ApplyScaledGeometry();
    }
    QWidget::changeEvent(event);
}
