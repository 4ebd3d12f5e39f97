// The Load Case page, a page of the main window. Until its controls are
// built it shows that it is not available yet, and the operations the main
// window calls on it do nothing.
#pragma once

#include <QWidget>

class QLabel;

class ForensicLoadImageWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit ForensicLoadImageWdgt(QWidget *parent = nullptr);

    void SetThemeListStyle();
    void SetThemeItemColours();
    void SetThemePalette();
    void SetThemeTableStyle();
    void SetThemeIcons();
    void SetThemeTextPalette();
    // The Deep Scan switch's picture: 1 on, 0 off. Kept in
    // DeepScanSliderState until the switch itself is built.
    void SetDeepScanSliderImage(int on);
    int DeepScanSliderState = -1;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnFinishImageParse();
};
