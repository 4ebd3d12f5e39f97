// Answers the next modal dialog a test's code opens with exec(): polls for
// the application's active modal widget and hands it to the answer.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

// The owner of the answers still waiting.
inline QObject &PendingAnswers()
{
    static QObject owner;
    return owner;
}

// Answers that found no dialog must not answer a later test's dialog.
inline void CancelPendingAnswers()
{
    qDeleteAll(PendingAnswers().findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly));
}

// Returns a flag that turns true once a modal dialog was answered. The
// answer gives up after `giveUpMs` without a dialog; a dialog that follows
// slow work (a thread's check under a loaded machine) needs a longer wait,
// with CancelPendingAnswers() at the test's end.
inline std::shared_ptr<bool> AnswerNextModal(std::function<void(QWidget *)> answer, int giveUpMs = 5000)
{
    auto answered = std::make_shared<bool>(false);
    auto *timer = new QTimer(&PendingAnswers());
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    const int maxTries = std::max(1, giveUpMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered, tries, maxTries]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(modal);
        } else if (++*tries > maxTries) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return answered;
}

// After code under test asked the event loop to end (exit code 0) outside
// any loop, that request would end the next modal dialog's loop at once;
// one pass of the application's loop consumes it.
inline void ForgetQuitRequest()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}
