// The general settings page. This form carries what start-up calls of it.
#pragma once

#include <QWidget>

class GeneralWdgt : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralWdgt(QWidget *parent = nullptr);

    // Starts the automatic update check when the user asked for it and the
    // network is online; the update checker is not part of this build, so
    // nothing starts.
    void StartAutoUpdateCheck();
};
