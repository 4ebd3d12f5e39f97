// The forensic disk image page, a page of the main window. Until its
// controls are built it shows that it is not available yet, and the
// operations the main window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ForensicDiskImageWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ForensicDiskImageWdgt(QWidget *parent = nullptr);

    void SetThemePalette();
    void SetThemeListStyle();
    void SetThemeRadioStyle();
    // The Deep Scan switch's picture: 1 on, 0 off. Kept in
    // DeepScanSliderState until the switch itself is built.
    void SetDeepScanSliderImage(int on);
    int DeepScanSliderState = -1;
    void LoadDeepScanSetting();
    void SelectCurrentItem();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
};
