/*
 * Builds the widgets and form texts of the three warning dialogs from one shared routine. Each
 * form's setupUi passes its Form value to SetupParts, which creates the widgets that form has,
 * leaves the other pointers null and finishes with RetranslateParts. retranslateUi runs that last
 * step again on its own, so it needs an earlier setupUi: the frame's picture, the Ignore button
 * and the text labels are reached through pointers SetupParts sets.
 */
#include "notifier/WarningForms.h"

#include "ui/repair_kit/FormParts.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

using formparts::Make;

namespace {

constexpr int kWidth = 636;
constexpr int kHeight = 321;

void SetRoleColour(QPalette &palette, QPalette::ColorRole role, const QColor &colour)
{
    // A palette keeps a colour per group; setting all three keeps the background the same when the
    // window loses the focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, role, colour);
}

QLabel *MakeTextLabel(QWidget *parent, const char *name, const QRect &rect)
{
    auto *label = Make<QLabel>(parent, name, rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

const char *FormName(int form)
{
    // Indexed by Form's numeric value without a range check, so the order must stay Smart,
    // ShutDown, Health: Form::Health is 2 and gives "HealthWarningDialog".
    static const char *const names[] = {"SmartWarningDialog", "SmartShutdownDialog", "HealthWarningDialog"};
    return names[form];
}

} // namespace

void Ui_WarningParts::SetupParts(QDialog *dialog, Form form)
{
    // Two flags are enough for three forms: ShutDown is the one where both are false. It gets the
    // Shut Down button through !health and no check box.
    const bool smart = form == Form::Smart;
    const bool health = form == Form::Health;
    formparts::BeginForm(dialog, FormName(int(form)), QSize(kWidth, kHeight));
    dialog->setMinimumWidth(kWidth);
    // Equal minimum and maximum pin the width at 636; the height gets no such limit here.
    dialog->setMaximumWidth(kWidth);
    QPalette palette = dialog->palette();
    SetRoleColour(palette, QPalette::Base, QColor(253, 253, 253));
    SetRoleColour(palette, QPalette::Window, QColor(253, 253, 253));
    dialog->setPalette(palette);
    QFont tiny = dialog->font();
    tiny.setPointSize(1);
    dialog->setFont(tiny);
    dialog->setAutoFillBackground(false);
    dialog->setModal(false);

    MainFrame = Make<QFrame>(dialog, "MainFrame", QRect(0, 0, kWidth, kHeight));
    MainFrame->setFrameShape(QFrame::Box);
    MainFrame->setFrameShadow(QFrame::Plain);
    // A plain box frame is drawn in WindowText, so this colour is the border's grey. Widgets
    // inside MainFrame inherit it as their text colour until they get a palette of their own.
    QPalette border = MainFrame->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        border.setColor(group, QPalette::WindowText, QColor(150, 150, 150));
    border.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    MainFrame->setPalette(border);

    // A child of the dialog, not of MainFrame, and made after it, so it lies on top of the frame.
    // It leaves the 2 pixels at each side to the border: 2 + 632 + 2 = 636.
    CenterTitleLabel = Make<QLabel>(dialog, "CenterTitleLabel", QRect(2, 2, 632, 32));
    CenterTitleLabel->setAlignment(Qt::AlignCenter);
    ImageLbl = Make<QLabel>(MainFrame, "ImageLbl", QRect(30, 60, 100, 100));
    ImageLbl->setScaledContents(true);
    WarningLbl = Make<QLabel>(MainFrame, "WarningLbl", QRect(155, 53, 135, 50));
    WarningLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MediaNameLabel = MakeTextLabel(MainFrame, "MediaNameLabel", QRect(155, 102, health ? 470 : 457, 30));
    WarningTxtLbl = MakeTextLabel(MainFrame, "WarningTxtLbl", QRect(155, 131, health ? 456 : 457, smart ? 68 : 64));
    OkButton = Make<QPushButton>(MainFrame, "OkButton", QRect(510, 260, 100, 32));
    if (!health)
        ShutDownButton = Make<QPushButton>(MainFrame, "ShutDownButton", QRect(400, 260, 100, 32));
    if (smart || health) {
        // The box carries no text; the label beside it does, starting where the box ends (30 + 20
        // = 50).
        CheckBox = Make<QCheckBox>(MainFrame, "CheckBox", QRect(30, 267, 20, 23), formparts::FormFont("Segoe UI", 12));
        DontShowLabel = Make<QLabel>(MainFrame, "DontShowLabel", QRect(50, 266, 200, 24));
    }
    if (health) {
        // Takes the place Shut Down has in the other two forms, which works because Health lacks
        // that button. The row keeps gaps of 10: 280 + 110 = 390, then 400 + 100 = 500, then
        // Ignore at 510.
        CloneButton = Make<QPushButton>(MainFrame, "CloneButton", QRect(400, 260, 100, 32));
        RecoverData = Make<QPushButton>(MainFrame, "RecoverData", QRect(280, 260, 110, 32));
        RecoverDataTxtLbl = MakeTextLabel(MainFrame, "RecoverDataTxtLbl", QRect(155, 195, 456, 42));
    }
    RetranslateParts(dialog, FormName(int(form)));
    // Finds children by their object names, so it has to follow the creation of every widget; one
    // made later would not be connected.
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_WarningParts::RetranslateParts(QDialog *dialog, const char *context)
{
    dialog->setWindowTitle(QCoreApplication::translate(context, "Healthwisp - Warning"));
    const QString placeholder = QCoreApplication::translate(context, "TextLabel");
    // Every text label goes back to the placeholder, the disk line included, so a dialog's own
    // texts must be set again after each call.
    for (QLabel *label : {CenterTitleLabel, WarningLbl, MediaNameLabel, WarningTxtLbl, DontShowLabel, RecoverDataTxtLbl}) {
        if (label)
            label->setText(placeholder);
    }
    ImageLbl->setText(QString());
    OkButton->setText(QCoreApplication::translate(context, "Ignore"));
    if (ShutDownButton)
        ShutDownButton->setText(QCoreApplication::translate(context, "Shut Down"));
    if (CheckBox)
        CheckBox->setText(QString());
    for (QPushButton *button : {CloneButton, RecoverData}) {
        if (button)
            button->setText(QCoreApplication::translate(context, "PushButton"));
    }
}

void Ui_SmartWarningDialog::setupUi(QDialog *dialog)
{
    SetupParts(dialog, Form::Smart);
}

// The context must equal the FormName entry SetupParts used, or a later language change would look
// the texts up under another name than the first pass did.
void Ui_SmartWarningDialog::retranslateUi(QDialog *dialog)
{
    RetranslateParts(dialog, "SmartWarningDialog");
}

void Ui_SmartShutdownDialog::setupUi(QDialog *dialog)
{
    SetupParts(dialog, Form::ShutDown);
}

void Ui_SmartShutdownDialog::retranslateUi(QDialog *dialog)
{
    RetranslateParts(dialog, "SmartShutdownDialog");
}

void Ui_HealthWarningDialog::setupUi(QDialog *dialog)
{
    SetupParts(dialog, Form::Health);
}

void Ui_HealthWarningDialog::retranslateUi(QDialog *dialog)
{
    RetranslateParts(dialog, "HealthWarningDialog");
}
