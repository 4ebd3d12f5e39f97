// What the setup pages' tests share: a main window built in memory around
// the pages, the picture a button or label shows, answers to modal dialogs
// by object name, and pictures under the build folder for a person to look
// at.
#pragma once

#include "tests/ui/main/MainTestSupport.h"
#include "ui/setup/SetupPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <functional>

// The next application-modal dialog: `look` sees it first (its texts),
// then the button with the object name `button` is clicked (a dialog
// without it is closed). Polls until a dialog shows up.
inline void AnswerNextDialog(const QString &button, std::function<void(QWidget *)> look = {})
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, look]() {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (look)
            look(dialog);
        if (auto *answer = dialog->findChild<QAbstractButton *>(button))
            answer->click();
        else
            dialog->close();
    });
    timer->start();
}

// Every text of the dialog's labels and text areas, joined.
inline QString DialogTexts(QWidget *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    for (QObject *child : dialog->findChildren<QObject *>()) {
        const QVariant plain = child->property("plainText");
        if (plain.isValid())
            texts << plain.toString();
    }
    return texts.join(QLatin1Char('\n'));
}

// The spread of lightness inside `area` of `widget`: text that cannot be
// told from its background leaves it small.
inline int LightnessSpread(QWidget *widget, const QRect &area)
{
    const QImage image = widget->grab(area).toImage();
    int low = 255, high = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            low = qMin(low, l);
            high = qMax(high, l);
        }
    return high - low;
}
