// What the video repair program's window tests share: answering a modal
// dialog once its own event loop runs, and writing a file with its folders.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <functional>

// Once a modal dialog runs its own event loop, runs `act` with it (so that
// exec() returns). Showing a dialog may deliver events before its loop
// starts; an answer given then would be lost.
inline void WhenModal(const std::function<void(QWidget *)> &act)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && QThread::currentThread()->loopLevel() > 0) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start(5);
}

// The modal dialog's text in `labelName`, then the button `buttonName`
// pressed (empty: Escape).
inline void AnswerModal(const char *labelName, const char *buttonName, QString *text)
{
    WhenModal([=](QWidget *modal) {
        if (auto *label = modal->findChild<QLabel *>(QLatin1String(labelName)))
            *text = label->text();
        if (*buttonName)
            modal->findChild<QPushButton *>(QLatin1String(buttonName))->click();
        else
            QTest::keyClick(modal, Qt::Key_Escape);
    });
}

inline bool Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
