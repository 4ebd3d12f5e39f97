// What the RAID dialogs' tests share: the message boxes answered by object
// name while a step runs, the pictures that a dialog's sheets name, and a
// picture of a dialog over the themed main window.
#pragma once

#include "tests/ui/main/MainTestSupport.h"

#include "core/ScrollBarStyleSheet.h"
#include "ui/kit/KitMessageDialog.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>

#include <functional>

// Answers the message dialogs that open while `during` runs: a dialog
// named in `byName` gets that button, every other message its "OkButton".
// Returns "title: text" of each, in order.
inline QStringList AnswerMessages(const QMap<QString, QString> &byName, const std::function<void()> &during)
{
    QStringList seen;
    QTimer poller;
    QPointer<QWidget> last;
    QObject::connect(&poller, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == last || !qobject_cast<KitMessageDialog *>(modal))
            return;
        last = modal;
        auto *edit = modal->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        seen << static_cast<KitMessageDialog *>(modal)->Title() + QStringLiteral(": ")
                    + (edit ? edit->toPlainText().trimmed() : QString());
        const QString answer = byName.value(modal->objectName(), QStringLiteral("OkButton"));
        if (auto *button = modal->findChild<QPushButton *>(answer))
            button->click();
        else
            modal->close();
    });
    poller.start(5);
    during();
    QTest::qWait(20);
    return seen;
}

// The first picture named by a sheet of `dialog` or its widgets that does
// not exist; empty when all do.
inline QString MissingSheetPicture(const QWidget *dialog)
{
    static const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    QList<const QWidget *> widgets{dialog};
    for (const QWidget *w : dialog->findChildren<QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        auto it = url.globalMatch(w->styleSheet());
        while (it.hasNext()) {
            const QString picture = it.next().captured(1);
            if (!QFile::exists(picture))
                return picture;
        }
    }
    return QString();
}

// A main window built for the current theme, shown on its home page.
inline MainWindow *NewShownMainWindow()
{
    ScrollBarStyleSheet composer;
    auto *window = new MainWindow;
    window->move(40, 40);
    window->show();
    window->ShowHomeAtStart();
    if (!QTest::qWaitForWindowExposed(window))
        qWarning("the main window was not exposed");
    return window;
}

// Keeps a picture of `dialog` drawn where it stands over `window`.
inline void KeepDialogOverWindow(QWidget *window, QWidget *dialog, const QString &name)
{
    QImage picture(window->size(), QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    window->render(&picture);
    {
        QPainter painter(&picture);
        painter.drawImage(dialog->pos() - window->pos(), dialog->grab().toImage());
    }
    KeepPicture(picture, name);
}
