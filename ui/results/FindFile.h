// The find engine of the result views. A search runs over the program-wide
// found-entry table: FindFirst from its first entry, FindNext after the last
// match. On a match the engine selects and reveals the entry and sends
// ShowFindNext(); when nothing (more) matches it sends InfoSignal with the
// message for the user and then ClearSearchBox().
#pragma once

#include <QObject>
#include <QString>

class FindFile : public QObject
{
    Q_OBJECT
public:
    FindFile();
    ~FindFile() override;

    virtual void FindFirst(const QString &text);
    virtual void FindNext(const QString &text);

signals:
    void InfoSignal(const QString &message);
    void ClearSearchBox();
    void ShowFindNext();
};
