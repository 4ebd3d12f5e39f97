// The start-up choice of the forensic editions: a picture over the whole
// dialog, the edition's name, one line of explanation and two buttons,
// "Create New Case" (the evidence list) and "Load Case" (the forensic image
// page), each through the option menu. It floats above the main window
// without waiting; its buttons and its close button only hide it. No key
// has an effect and it cannot be dragged.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class ForensicCasePopUpDlg : public QDialog
{
    Q_OBJECT
public:
    ForensicCasePopUpDlg(int pageId, QWidget *parent = nullptr);
    ~ForensicCasePopUpDlg() override;

    int PageId() const { return m_pageId; }

    QFrame *m_pBackgroundFrame = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *MainImageLabel = nullptr;
    QLabel *MainDescLabel = nullptr;
    QPushButton *LoadCaseButton = nullptr;
    QPushButton *CreateCaseButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *HeadingLabel = nullptr;

public slots:
    void OnCreateCaseClicked();
    void OnLoadCaseClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RetranslateTexts();
    void ApplyLanguageGeometry();

    int m_pageId = 0;
};
