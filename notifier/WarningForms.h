// The forms of the notifier's three warnings, written as the designer
// would: the widgets under their object names at their 96-DPI rectangles
// (the dialogs' SetDpiGeometry replaces them), the form's palette and 1 pt
// font, and the form texts in the form's own translation context.
#pragma once

#include <QCoreApplication>

class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;

// The widgets of all three forms; a form leaves those it lacks null.
class Ui_WarningParts
{
public:
    QFrame *MainFrame = nullptr;
    QLabel *CenterTitleLabel = nullptr;
    QLabel *ImageLbl = nullptr;
    QLabel *WarningLbl = nullptr;
    QLabel *MediaNameLabel = nullptr;
    QLabel *WarningTxtLbl = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *ShutDownButton = nullptr;
    QCheckBox *CheckBox = nullptr;
    QLabel *DontShowLabel = nullptr;
    QPushButton *CloneButton = nullptr;
    QPushButton *RecoverData = nullptr;
    QLabel *RecoverDataTxtLbl = nullptr;

protected:
    enum class Form { Smart, ShutDown, Health };
    void SetupParts(QDialog *dialog, Form form);
    // The texts every form sets; `context` is the form's object name.
    void RetranslateParts(QDialog *dialog, const char *context);
};

class Ui_SmartWarningDialog : public Ui_WarningParts
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_SmartShutdownDialog : public Ui_WarningParts
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

class Ui_HealthWarningDialog : public Ui_WarningParts
{
public:
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};
