// The case details page: case number, evidence number, examiner name, a
// unique description and notes (at most 256 characters). Next stores them
// in the case's options record once every field holds text.
#pragma once

#include "ui/kit/ScanBarPages.h"

#include <QMainWindow>

class MyButton;
class QFrame;
class QLabel;
class QLineEdit;
class QTextBrowser;

class ForensicFormWdgt : public QMainWindow, public CaseFormCheck
{
    Q_OBJECT
public:
    explicit ForensicFormWdgt(QWidget *parent = nullptr);
    ~ForensicFormWdgt() override;

    void SetThemePalette();
    void SetThemeLabelPalette();
    void SetThemeLineEditStyle();
    void SetThemeButtonStyle();
    void ClearFields();
    // The first empty field is told and nothing stored; otherwise the five
    // texts go into the record.
    bool ValidateForm() override;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QFrame *frame = nullptr;
    QLabel *EnterCaseDetailsLabel = nullptr;
    QLabel *CaseNumberLabel = nullptr;
    QLineEdit *CaseNumberLineEdit = nullptr;
    QLabel *EvidenceNumberLabel = nullptr;
    QLineEdit *EvidenceNumberLineEdit = nullptr;
    QLabel *ExaminerNameLabel = nullptr;
    QLineEdit *ExaminerNameLineEdit = nullptr;
    QLabel *UDLabel = nullptr;
    QLineEdit *UDLineEdit = nullptr;
    QLabel *NotesLabel = nullptr;
    QTextBrowser *NotesLineEdit = nullptr;

public slots:
    void OnMousePressed();
    void OnBackPage();
    void OnNotesTextChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildForm();
    void RetranslateForm();
    QList<QLabel *> TextLabels() const;
};
