// The Add Raw File Formats page, a page of the main window. Until its
// controls are built it shows that it is not available yet, and the
// operations the main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class RawFileFormatsWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit RawFileFormatsWdgt(QWidget *parent = nullptr);

    void ShowSelectFileType();
    void ApplyThemeTabButtons();
    void ApplyThemeTitleColor();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
};
