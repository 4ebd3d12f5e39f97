// The forensic settings page, a page of the main window. Until its controls
// are built it shows that it is not available yet, and the operations the
// main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ForensicHashSettingsWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ForensicHashSettingsWdgt(QWidget *parent = nullptr);

    void SetThemeCheckBoxStyle();
    void SetThemePalette();
    void SetThemeSeparators();
    void LoadSettings();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
};
