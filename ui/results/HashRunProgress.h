// The progress window of a hash-only run: what is hashed, the item bar and
// Stop, which asks the saving worker to end the run after the block it
// reads. The page routes the worker's progress here while the run lasts.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class HashRunProgress : public QDialog
{
    Q_OBJECT
public:
    explicit HashRunProgress(QWidget *parent = nullptr);

    void SetRange(unsigned long maximum);
    void SetPosition(unsigned long value);
    void SetLine1(const QString &text);
    void SetLine3(const QString &text);

    QLabel *Line1 = nullptr;
    QLabel *Line3 = nullptr;
    QProgressBar *Bar = nullptr;
    QPushButton *StopButton = nullptr;

public slots:
    // Sets GlobalApp::SavingStopRequested; the worker ends the run.
    void OnStop();

protected:
    // Escape and the window's close do not end the run.
    void reject() override {}
};
