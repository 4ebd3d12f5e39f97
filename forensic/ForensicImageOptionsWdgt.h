// The new-case options page: the case name and destination folder, the
// image type (E01 or DD), compression, one file or fragments of a size, the
// image hash and the verification after acquisition. Next stores them in
// the case's options record once every check passed: the name makes files
// inside the destination only, the destination can be written and is not
// on the evidence, and earlier case files of the name are replaced only
// when the user says so.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>

#include <functional>

class MyButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A case name that stays one file name inside the destination: not ".",
// "..", and without "/", NUL or control characters. Blanks are a name.
bool IsUsableCaseName(const QString &name);
// The case files of `name` already in `folder` (image, first fragment,
// text and PDF report).
QStringList ExistingCaseFiles(const QString &folder, const QString &name);

class ForensicImageOptionsWdgt : public QMainWindow, public ImageOptionsCheck
{
    Q_OBJECT
public:
    explicit ForensicImageOptionsWdgt(QWidget *parent = nullptr);
    ~ForensicImageOptionsWdgt() override;

    void SetThemePalette();
    void SetThemeButtonStyle();
    void SetThemeLineEditStyle();
    // The defaults of every forward entry.
    void ResetOptions();
    // Every check in order; the first failure is told and nothing stored.
    bool ValidateOptions() override;

    // The folder chooser of Browse; tests replace it.
    std::function<QString(QWidget *page)> m_askFolder;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QFrame *frame = nullptr;
    QFrame *OptionFrame = nullptr;
    QLabel *CaseNameLabel = nullptr;
    QLineEdit *CaseNameLineEdit = nullptr;
    QLabel *CaseNameDescLabel = nullptr;
    QLabel *SelectDestinationLabel = nullptr;
    QLineEdit *SelectDestinationLineEdit = nullptr;
    QPushButton *SelectDestinationButton = nullptr;
    QLabel *SelectImageTypeLabel = nullptr;
    QComboBox *SelectImageTypeComboBox = nullptr;
    QLabel *SelectImageTypeDescLabel = nullptr;
    QLabel *SelectCompressionLabel = nullptr;
    QComboBox *SelectCompressionComboBox = nullptr;
    QLabel *SelectCompressionDescLabel = nullptr;
    QLabel *SelectSingleOrFragmentDescLabel = nullptr;
    QRadioButton *SingleFileRadioButton = nullptr;
    QRadioButton *FragmentFileRadioButton = nullptr;
    QLabel *SpecifyFragmentSizeLabel = nullptr;
    QLineEdit *FragmentSizeLineEdit = nullptr;
    QLabel *FragmentSizeLabel = nullptr;
    QLabel *SelectImageHashLabel = nullptr;
    QComboBox *SelectImageHashComboBox = nullptr;
    QLabel *SelectImageHashDescLabel = nullptr;
    QCheckBox *VerfiyCreatedImageCheckBox = nullptr;
    QLabel *Line[4] = {};

public slots:
    void OnMousePressed();
    void OnBackPage();
    void OnBrowseFolder();
    void OnSingleFileRadioClicked();
    void OnFragmentFileRadioClicked();
    void OnSelectImageTypeChanged(int index);

protected:
    void changeEvent(QEvent *event) override;
    // A click on the destination field opens the folder chooser, as Browse.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildForm();
    void RetranslateForm();
    void InitOptions();
    void StoreOptions();
    bool Refuse(const QString &title, const QString &text);
    QList<QLabel *> TextLabels() const;
};
