// The general settings page. This form carries what start-up and the main
// window call of it; until the page's controls are built it shows that it
// is not available yet and the main window's operations do nothing.
#pragma once

#include <QWidget>

class QLabel;

class GeneralWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralWdgt(QWidget *parent = nullptr);

    // Starts the automatic update check when the user asked for it and the
    // network is online; the update checker is not part of this build, so
    // nothing starts.
    void StartAutoUpdateCheck();

public:
    void LoadSettings();
    void ApplyThemePalette();
    void ApplyThemeSeparators();
    void ApplyThemeStyleSheets();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnCurrentIndexChanged(int index);
};
