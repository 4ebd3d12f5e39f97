/*
 * Builds the warning dialog from its generated form, then dresses it with fonts, pictures and
 * style sheets. Every size comes from one scale, gBootable.UiScale, and a language change runs the
 * text and geometry steps again. Mouse presses, moves and releases go to m_drag, which is handed
 * the dialog to act on.
 */
#include "bootable/WarningClass.h"

#include "bootable/BootableProgram.h"
#include "bootable/ScaledRect.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

WarningClass::WarningClass(QWidget *parent) : QDialog(parent)
{
    // Must come first: it creates the child widgets that all later steps use.
    setupUi(this);
    SetLanguageGeometry();
    bootableforms::MakeTitleStrip(HeaderLabel);
    InfoLabel->setFont(bootableforms::TextFont());
    OkButton->setFont(bootableforms::TextFont());
    CancelButton->setFont(bootableforms::TextFont());
    bootableforms::MakeFrameless(this);
    const QString folder = PictureSetFolder();
    // With no picture set folder, ImageLabel simply gets no pixmap here.
    if (!folder.isEmpty())
        ImageLabel->setPixmap(QPixmap(folder + QStringLiteral("img_Warning.png")));
    InfoLabel->setStyleSheet(QStringLiteral("QLabel {color : #000000;}"));
    // The buttons keep the 96 pictures whatever the set: they are stretched.
    OkButton->setStyleSheet(PictureButtonStyle(QStringLiteral(":/images/"), QStringLiteral("img_ButtonNormal.png"),
                                               QStringLiteral("img_ButtonHover.png"))
                            + QStringLiteral("QPushButton {color : #ffffff;}"));
    CancelButton->setStyleSheet(PictureButtonStyle(QStringLiteral(":/images/"), QStringLiteral("img_BigButton.png"),
                                                   QStringLiteral("img_BigButtonActive.png"))
                                + QStringLiteral("QPushButton {color : #000000;}"));
    SetOwnTexts();
    connect(OkButton, &QPushButton::clicked, this, &WarningClass::OnOk);
}

void WarningClass::SetOwnTexts()
{
    HeaderLabel->setText(tr("Confirm Operation"));
    OkButton->setText(tr("OK"));
    CancelButton->setText(tr("Cancel"));
}

void WarningClass::SetLanguageGeometry()
{
    // Read afresh on each call, so a language change also picks up the current scale.
    const float s = gBootable.UiScale;
    setFixedSize(ScaledSize(489, 172, s));
    frame->setGeometry(ScaledRect(0, 0, 489, 172, s));
    ImageLabel->setGeometry(ScaledRect(15, 54, 66, 66, s));
    InfoLabel->setGeometry(ScaledRect(95, 50, 381, 80, s));
    OkButton->setGeometry(ScaledRect(252, 137, 101, 23, s));
    CancelButton->setGeometry(ScaledRect(375, 137, 101, 23, s));
    // Truncated to whole pixels: scale 1 gives corner 3 and a 484 by 26 header, scale 1.5 gives
    // corner 4 and 727 by 39.
    const int corner = int(2.0f * s + 1.0f);
    HeaderLabel->setGeometry(corner, corner, int(486.0f * s - 2.0f), int(26.0f * s));
}

void WarningClass::OnOk()
{
}

void WarningClass::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void WarningClass::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void WarningClass::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void WarningClass::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        // Follows retranslateUi, which may put the form's own texts back.
        SetOwnTexts();
        SetLanguageGeometry();
    }
    // Reached for every event type, so QDialog still handles the language change too.
    QDialog::changeEvent(event);
}
