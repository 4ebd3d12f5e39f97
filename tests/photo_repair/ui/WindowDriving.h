// What the photo repair window's tests share: answering the program's
// modal dialogs as they show, and copying fixtures in under a name.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// True once a modal showing runs its own event loop, deeper than the one
// at `base`: an answer given before would hide the dialog before its loop
// starts, and the loop would then wait for ever.
inline bool InModalLoop(int base)
{
    return QThread::currentThread()->loopLevel() > base;
}

// Gives the first visible top-level dialog of type D to `act` once its
// modal loop runs, for `times` showings.
template <typename D>
inline void WhenShown(QObject *context, std::function<void(D *)> act, int times = 1)
{
    auto *poll = new QTimer(context);
    auto left = std::make_shared<int>(times);
    const int base = QThread::currentThread()->loopLevel();
    QObject::connect(poll, &QTimer::timeout, context, [poll, act, left, base] {
        if (!InModalLoop(base))
            return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<D *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            if (--*left == 0) {
                poll->stop();
                poll->deleteLater();
            }
            act(dialog);
            return;
        }
    });
    poll->start(5);
}

// Presses `button` of the first visible top-level dialog of type D once
// one shows ("Escape" presses that key); `seen` (optional) gets the
// dialog's title and message first.
template <typename D>
inline void AnswerWhenShown(QObject *context, const QString &button, QStringList *seen = nullptr, int times = 1)
{
    WhenShown<D>(
        context,
        [button, seen](D *dialog) {
            if (seen) {
                if (auto *title = dialog->template findChild<QLabel *>(QStringLiteral("label_8")))
                    *seen << title->text();
                if (auto *text = dialog->template findChild<QLabel *>(QStringLiteral("repairedLabl")))
                    *seen << text->text();
            }
            if (button == QLatin1String("Escape"))
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->template findChild<QPushButton *>(button)->click();
        },
        times);
}

inline QString Copy(const QString &from, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString to = folder + QLatin1Char('/') + name;
    QFile::remove(to);
    return QFile::copy(from, to) ? to : QString();
}
