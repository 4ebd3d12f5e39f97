// The question for what unlocks a BitLocker volume: a password or recovery
// key typed into one line edit, or a startup key file (".BEK") chosen with
// the browse button. It only collects the answer: OK and Cancel both end
// exec() Accepted, and the caller reads which is checked and the text of
// the chosen mode. The typed text is cleared when the caller deletes the
// dialog.
//
// The password-only form (ShowPasswordOnly) asks for the password of an
// encrypted APFS volume: the key-file row is hidden, the title names the
// volume and the volume's password hint, when it has one, is shown below the
// line edit.
#pragma once

#include "ui/kit/KitDialog.h"

#include <functional>

class QLineEdit;
class QRadioButton;

class BitlockerDlg : public KitDialog
{
    Q_OBJECT
public:
    BitlockerDlg(int pageId, QWidget *parent = nullptr);
    ~BitlockerDlg() override;

    void ApplyLanguageGeometry() override;
    // Turns the question into the password-only form for the volume named
    // `volumeName`; an empty `hint` shows none.
    void ShowPasswordOnly(const QString &volumeName, const QString &hint);
    bool PasswordOnly() const { return m_passwordOnly; }

    QFrame *CenterFrame = nullptr;
    QLabel *ImageLabel = nullptr;
    QFrame *PasswordFrame = nullptr;
    QRadioButton *PasswordRadioButton = nullptr;
    QLineEdit *PasswordLineEdit = nullptr;
    QPushButton *ShowPasswordButton = nullptr;
    QRadioButton *StartupKeyRadioButton = nullptr;
    QLineEdit *StartUpKeyPathLineEdit = nullptr;
    QPushButton *BrowseStartUpKeyButton = nullptr;
    QFrame *BottomFrame = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QLabel *HintLabel = nullptr; // password-only form

    // Asks for the key file; empty when cancelled. Tests replace it.
    std::function<QString(QWidget *)> m_askKeyFile;

public slots:
    void SetPasswordLineEditStatus();
    void SetPasswordRadioButtonClicked();
    void SetStartUpKeyRadioButtonClicked();
    void SetBrowseStartUpKeyStatus();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void ApplyStyles();

    bool m_passwordOnly = false;
    QString m_volumeName;
    QString m_hint;
};
