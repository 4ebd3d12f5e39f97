// A click on the option menu or the scan bar while a page slides in or out
// is not dropped: it is acted on once the slide has ended. One action waits
// per receiver (a later click replaces an earlier one); it goes with its
// receiver.
#pragma once

#include "core/GlobalApp.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

inline void AfterPageSlide(QObject *receiver, std::function<void()> action)
{
    if (!gApp.PageTransitionBusy) {
        action();
        return;
    }
    static const char *const kWaiting = "sxActionAfterSlide";
    // The one timer of the receiver, made on first use.
    auto *timer = receiver->findChild<QTimer *>(QLatin1String(kWaiting), Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(receiver);
        timer->setObjectName(QLatin1String(kWaiting));
        timer->setInterval(20);
    }
    QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(timer, &QTimer::timeout, receiver, [timer, action = std::move(action)] {
        if (gApp.PageTransitionBusy)
            return;
        timer->stop();
        // Disconnecting deletes this lambda: run a copy.
        const std::function<void()> run = action;
        QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
        run();
    });
    timer->start();
}
