// The virtual-machine page, a page of the main window. Until its controls
// are built it shows that it is not available yet, and the operations the
// main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class VirtualMachineWindow : public QWidget
{
    Q_OBJECT
public:
    explicit VirtualMachineWindow(QWidget *parent = nullptr);

    void SetThemePalette();
    void SetThemeButtonStyle();
    void SetThemeListStyle();
    void SetThemeIcons();
    void SetThemeItemIcons();
    void ConfirmClose();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
};
