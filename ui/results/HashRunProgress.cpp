/*
 * Shows the state of a run in two text lines and a bar, filled through the Set methods. Stop only
 * raises a flag in gApp and greys itself out; nothing here closes the window, so its owner has to
 * take it down once the run has ended.
 */
#include "ui/results/HashRunProgress.h"

#include "core/GlobalApp.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

HashRunProgress::HashRunProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HashRunProgress"));
    setWindowTitle(tr("Create Hash"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    Line1 = new QLabel(this);
    Line3 = new QLabel(this);
    Line3->setTextFormat(Qt::PlainText);
    Line1->setTextFormat(Qt::PlainText);
    Bar = new QProgressBar(this);
    Bar->setTextVisible(false);
    StopButton = new QPushButton(tr("Stop"), this);
    StopButton->setObjectName(QStringLiteral("stopBtn"));
    layout->addWidget(Line1);
    layout->addWidget(Line3);
    layout->addWidget(Bar);
    layout->addWidget(StopButton, 0, Qt::AlignRight);
    connect(StopButton, &QPushButton::clicked, this, &HashRunProgress::OnStop);
    resize(int(420 * gApp.UiScale), sizeHint().height());
}

void HashRunProgress::SetRange(unsigned long maximum)
{
    Bar->setRange(0, int(qMin<unsigned long>(maximum, INT_MAX)));
}

void HashRunProgress::SetPosition(unsigned long value)
{
    // QProgressBar ignores a value above its maximum, so a position past the end is cut to it and
    // the bar fills instead of standing still. SetRange therefore comes first.
    Bar->setValue(int(qMin<unsigned long>(value, ulong(Bar->maximum()))));
}

void HashRunProgress::SetLine1(const QString &text)
{
    Line1->setText(text);
}

void HashRunProgress::SetLine3(const QString &text)
{
    // Cut for the width at this moment; a later resize does not fit the text anew.
    Line3->setText(Line3->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(100, width() - 40)));
}

void HashRunProgress::OnStop()
{
    gApp.SavingStopRequested = 1;
    StopButton->setEnabled(false);
    Line1->setText(tr("Stopping..."));
}
