// The end of a big scan over several turns of the event loop: the
// model's marks, then the left lists' items, with the user's input held.
#include "ui/results/ResultPageEndPass.h"

#include "core/GlobalApp.h"
#include "model/FoundEntry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QMutexLocker>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace {

// While the end of a big scan runs over several turns, the user's clicks,
// keys and wheel turns go nowhere (the page is not yet the result browser),
// and a window the user asks to close (the window system's request; the
// program's own closes pass) closes once the end is done.
class EndPassInputGuard : public QObject
{
public:
    explicit EndPassInputGuard(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }
    ~EndPassInputGuard() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget> &window : m_closeAsked) {
            if (window)
                QMetaObject::invokeMethod(window.data(), &QWidget::close, Qt::QueuedConnection);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close: {
            auto *widget = static_cast<QWidget *>(watched);
            if (!widget->isWindow() || !event->spontaneous())
                return false;
            if (!m_closeAsked.contains(widget))
                m_closeAsked.append(widget);
            event->ignore();
            return true;
        }
        default:
            return false;
        }
    }

private:
    QList<QPointer<QWidget>> m_closeAsked;
};

} // namespace

void ResultPageEndPass::Begin(QObject *page)
{
    active = true;
    step = 0;
    node = 1;
    items.reset();
    counted = 0;
    itemCounts = {};
    rootPending = false;
    countsForSummary = false;
    inputGuard = new EndPassInputGuard(page);
}

void ResultPageEndPass::Cancel()
{
    ++generation;
    active = false;
    items.reset();
    rootPending = false;
    countsForSummary = false;
    delete inputGuard;
    inputGuard = nullptr;
}

bool ResultPageEndPass::Step(const std::array<QTreeWidget *, 4> &trees)
{
    const int treeSteps = int(trees.size());
    const quint32 slice = std::max<quint32>(chunk, 1);
    QElapsedTimer turn;
    turn.start();
    do {
        if (step == 0) {
            QMutexLocker lock(&gApp.FoundModelMutex);
            const quint32 last = node + std::min<quint32>(slice - 1, 0xFFFFFFFFu - node);
            node = gApp.FoundIdIndex.forEachStoredIn(node, last, [](quint32, FoundEntry *entry) {
                entry->treeMark = kMarkChecked;
                entry->typeMark = kMarkChecked;
                entry->viewReserved = 1;
                entry->typeViewMarked = 1;
                entry->selectionView = 1;
            });
            if (node > gApp.FoundIdIndex.storedEnd())
                step = 1;
            continue;
        }
        if (step <= treeSteps) {
            QTreeWidget *tree = trees[step - 1];
            if (!items) {
                if (!tree || tree->topLevelItemCount() == 0) {
                    ++step;
                    continue;
                }
                items.reset(new QTreeWidgetItemIterator(tree));
                counted = 0;
            }
            const int column = 5;
            QAbstractItemModel *model = tree->model();
            const bool blocked = model->blockSignals(true);
            const QString one = QStringLiteral("1");
            QTreeWidgetItemIterator &it = *items;
            for (quint32 n = 0; n < slice && *it; ++n, ++it) {
                (*it)->setText(column, one);
                (*it)->setCheckState(0, Qt::Checked);
                ++counted;
            }
            model->blockSignals(blocked);
            tree->viewport()->update();
            if (!*it) {
                if (step <= 2)
                    itemCounts[size_t(step - 1)] = counted;
                items.reset();
                ++step;
            }
            continue;
        }
        return true;
    } while (turn.elapsed() < budgetMs);
    return false;
}
