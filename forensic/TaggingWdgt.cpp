#include "forensic/TaggingWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/Platform.h"
#include "platform/SettingsStore.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>

namespace {

const char *const kPictures[kTagCount] = {"img_Red",    "img_Blue",   "img_Cyan",       "img_Green",
                                          "img_Purple", "img_Orange", "img_LightGreen", "img_Bookmark"};

// Object names of the rows (the geometry table keeps the pointers).
const char *const kBoxNames[kTagCount] = {"TagBox1", "TagBox2", "TagBox3", "TagBox4",
                                          "TagBox5", "TagBox6", "TagBox7", "TagBox8"};
const char *const kPictureNames[kTagCount] = {"TagPicture1", "TagPicture2", "TagPicture3", "TagPicture4",
                                              "TagPicture5", "TagPicture6", "TagPicture7", "TagPicture8"};
const char *const kNameNames[kTagCount] = {"TagName1", "TagName2", "TagName3", "TagName4",
                                           "TagName5", "TagName6", "TagName7", "TagName8"};

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        GeometryRow row{AllLanguages, QSize(220, 330), {}};
        row.places << WidgetPlace{"m_pBackgroundFrame", QRect(0, 0, 220, 330), false}
                   << WidgetPlace{"m_pTitleLabel", QRect(0, 0, 220, 30), false}
                   << WidgetPlace{"HeadingLabel", QRect(15, 36, 190, 20), false};
        for (int i = 0; i < kTagCount; ++i) {
            const int y = 62 + i * 28;
            row.places << WidgetPlace{kBoxNames[i], QRect(15, y, 20, 20), false}
                       << WidgetPlace{kPictureNames[i], QRect(40, y + 4, 12, 12), false}
                       << WidgetPlace{kNameNames[i], QRect(60, y, 145, 20), false};
        }
        row.places << WidgetPlace{"OkButton", QRect(30, 296, 75, 22), true}
                   << WidgetPlace{"CancelButton", QRect(115, 296, 75, 22), true};
        return QVector<GeometryRow>{row};
    }();
    return table;
}

std::unique_ptr<platform::SettingsStore> UserStore()
{
    return platform::Settings().Open(UserStoreLocation(gApp.Product));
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
    return QIcon(QStringLiteral(":/images/Forensic/%1.png").arg(QLatin1String(kPictures[tag - 1])));
}

TaggingWdgt::TaggingWdgt(QWidget *parent)
    : KitDialog(gApp.GetCurrentPageId(), DragArea::Dialog, "TaggingWdgt", parent)
{
    const QFont roboto(QStringLiteral("Roboto"), 10);
    HeadingLabel = AddLabel(m_pBackgroundFrame, "HeadingLabel");
    HeadingLabel->setFont(roboto);
    for (int i = 0; i < kTagCount; ++i) {
        TagBoxes[i] = new QCheckBox(m_pBackgroundFrame);
        TagBoxes[i]->setObjectName(QLatin1String(kBoxNames[i]));
        TagBoxes[i]->setStyleSheet(CheckBoxStyle());
        TagPictures[i] = AddLabel(m_pBackgroundFrame, kPictureNames[i]);
        TagPictures[i]->setPixmap(TagPicture(i + 1).pixmap(12, 12));
        TagNames[i] = AddLabel(m_pBackgroundFrame, kNameNames[i]);
        TagNames[i]->setFont(roboto);
        SetWindowTextColor(TagNames[i], ContentTextColor());
        TagNames[i]->setText(DefaultTagName(i + 1));
    }
    OkButton = AddButton(m_pBackgroundFrame, "OkButton", true);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", true);
    RetranslateForm();
    for (QPushButton *button : {OkButton, CancelButton})
        connect(button, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    OkButton->setStyleSheet(ActionButtonStyle());
    CancelButton->setStyleSheet(BackButtonStyle());
    SetWindowTextColor(HeadingLabel, ContentTextColor());
    SetupTitleBar(QString());
    SetBackground(m_pageId);
    SetTranslucent({m_pTitleLabel});
    FinishFrame();
}

void TaggingWdgt::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void TaggingWdgt::RetranslateForm()
{
    HeadingLabel->setText(tr("Select Tags"));
    OkButton->setText(tr("OK"));
    CancelButton->setText(tr("Cancel"));
}

void TaggingWdgt::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        reject();
    else
        KitDialog::keyPressEvent(event);
}

void TaggingWdgt::LoadTags()
{
    const auto store = UserStore();
    for (int i = 0; i < kTagCount; ++i) {
        const int tag = i + 1;
        if (store && !store->Contains(TagMarkKey(tag)))
            store->SetValue(TagMarkKey(tag), true);
        if (store && !store->Contains(TagNameKey(tag)))
            store->SetValue(TagNameKey(tag), DefaultTagName(tag));
        TagBoxes[i]->setChecked(!store || store->Value(TagMarkKey(tag), true).toBool());
        TagNames[i]->setText(StoredTagName(store.get(), tag));
    }
    if (store)
        store->Sync();
}

void TaggingWdgt::SaveTagMarks()
{
    const auto store = UserStore();
    if (!store)
        return;
    for (int i = 0; i < kTagCount; ++i)
        store->SetValue(TagMarkKey(i + 1), TagBoxes[i]->isChecked());
    store->Sync();
}

void TaggingWdgt::MoveBelowAnchor(QWidget *popup, const QRect &a, const QRect &b)
{
    popup->move(a.x() + b.x(), a.y() + b.y() + int(100 * gApp.UiScale));
}
