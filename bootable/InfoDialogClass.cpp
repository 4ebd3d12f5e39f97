#include "bootable/InfoDialogClass.h"

#include "bootable/BootableProgram.h"
#include "bootable/ScaledRect.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// "Recreate Boot Media" is as wide as its longest translation needs.
struct RecreatePlace
{
    int x;
    int width;
};

RecreatePlace RecreatePlaceFor(int language)
{
    switch (language) {
    case LanguageDE:
        return {115, 190};
    case LanguageES:
    case LanguageIT:
    case LanguageDU:
    case LanguageBR:
    case LanguageHI:
        return {140, 170};
    case LanguageCN:
        return {170, 140};
    default:
        return {160, 150};
    }
}

} // namespace

InfoDialogClass::InfoDialogClass(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    SetLanguageGeometry();
    bootableforms::MakeTitleStrip(HeaderLabel, true);
    bootableforms::MakeFrameless(this);
    label->setFont(bootableforms::TextFont());
    label_2->setFont(bootableforms::TextFont());
    CancelButton->setFont(bootableforms::TextFont(9));
    RecreateButton->setFont(bootableforms::TextFont(9));
    SetOwnTexts();
    const QString folder = PictureSetFolder();
    if (!folder.isEmpty())
        ImageLbl->setPixmap(QPixmap(folder + QStringLiteral("img_SelectRegion.png")));
    const QString cancelPictures =
        folder.isEmpty() ? QString()
                         : QStringLiteral("QPushButton{border-image: url(%1img_BigButton.png)}"
                                          "QPushButton:hover { border-image: url(%1img_BigButtonActive.png)}"
                                          "QPushButton:disabled { border-image: url(%1img_BigButton.png)}"
                                          "QPushButton:pressed { border-image: url(%1img_BigButton.png)}")
                               .arg(folder);
    CancelButton->setStyleSheet(cancelPictures + QStringLiteral("QPushButton {color : #000000;}"));
    RecreateButton->setStyleSheet(PictureButtonStyle(folder, QStringLiteral("img_ButtonNormal.png"),
                                                     QStringLiteral("img_ButtonHover.png"))
                                  + QStringLiteral("QPushButton {color : #ffffff;}"));
}

void InfoDialogClass::SetOwnTexts()
{
    HeaderLabel->setText(tr("Information"));
    label->setText(tr("Boot Media has some components missing and has failed the self-test."));
    label_2->setText(tr("Click 'Recreate Boot Media' to restart process."));
}

void InfoDialogClass::SetLanguageGeometry()
{
    const float s = gBootable.UiScale;
    const bool chinese = gBootable.Language == LanguageCN;
    const RecreatePlace recreate = RecreatePlaceFor(gBootable.Language);
    setFixedSize(ScaledSize(430, 180, s));
    frame->setGeometry(ScaledRect(0, 0, 430, 180, s));
    HeaderLabel->setGeometry(ScaledRect(2, 2, 427, 26, s));
    ImageLbl->setGeometry(ScaledRect(5, 44, 67, 67, s));
    label->setGeometry(ScaledRect(77, chinese ? 32 : 43, 312, 40, s));
    label_2->setGeometry(ScaledRect(77, chinese ? 80 : 86, 311, 40, s));
    CancelButton->setGeometry(ScaledRect(330, 134, 81, 26, s));
    RecreateButton->setGeometry(ScaledRect(recreate.x, 134, recreate.width, 26, s));
}

void InfoDialogClass::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void InfoDialogClass::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void InfoDialogClass::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void InfoDialogClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        SetOwnTexts();
        SetLanguageGeometry();
    }
    QDialog::changeEvent(event);
}
