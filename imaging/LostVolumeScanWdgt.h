// The lost-partition scan page. This form carries what start-up and the
// main window call of it; until the page's controls are built it shows that
// it is not available yet and the main window's operations do nothing.
#pragma once

#include <QWidget>

class QLabel;

class LostVolumeScanWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit LostVolumeScanWdgt(QWidget *parent = nullptr);

    // The page whose flow opened this one (4, 6, 10, 12, 14, 16, 18 or 22);
    // 0 until one is stored.
    void SetSourcePageId(int pageId);
    int GetSourcePageId() const;

private:
    int m_sourcePageId = 0;

public:
    void ApplyThemePalette();
    void ApplyThemeBackground();
    void ApplyBackButtonStyle();
    void ApplyDefaultThemeColors();
    void ApplyThemeButtons();
    void ApplyThemeColors(int pageId);
    void ResetPage();
    // Starts the search of the source (counted in SearchStarts until the
    // search itself is built).
    void StartSearch();
    int SearchStarts = 0;
    void ShowSearchHistory(const QString &file);
    void ConfirmClose();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnBackPage();
};
