// The RAID volume list page, a page of the main window. Until its controls
// are built it shows that it is not available yet, and the operations the
// main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class RAIDZozozudi : public QWidget
{
    Q_OBJECT
public:
    explicit RAIDZozozudi(QWidget *parent = nullptr);

    void SetThemeBackButtonStyle();
    void SetThemeListStyle();
    void SetThemeButtonStyle();
    void ClearSelection();
    void RefreshDiskList();
    void ConfirmClose();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
};
