// The hash result page, a page of the main window. Until its controls are
// built it shows that it is not available yet, and the operations the main
// window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ForensicHashResultWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ForensicHashResultWdgt(QWidget *parent = nullptr);

    void SetThemePalette();
    void SetThemeTableStyle();
    void SetThemeListStyle();
    void ClearResults();
    void StartHashing();
    void ConfirmClose();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
};
