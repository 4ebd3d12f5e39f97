// The start-up choice of the forensic editions: create a new case or load
// one. Until its controls are built it says that it is not available yet
// and closes with its Close button.
#pragma once

#include <QDialog>

class ForensicCasePopUpDlg : public QDialog
{
    Q_OBJECT
public:
    ForensicCasePopUpDlg(int pageId, QWidget *parent = nullptr);

    int PageId() const { return m_pageId; }

public slots:
    void OnCreateCaseClicked();

private:
    int m_pageId = 0;
};
