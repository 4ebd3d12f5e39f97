// What the window's files share about the rows of the result list and
// their buttons: the state column, the check box, the row font and the
// button-text colour.
#pragma once

#include "photo_repair/ui/BrowseRepairDlg.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QFont>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace resultrows {

inline int Scaled(int pixels)
{
    return int(float(pixels) * gRepairProgram.Scale);
}

inline void SetState(QTreeWidgetItem *row, ResultRowState state)
{
    row->setText(4, state == ResultRowState::NotProcessed ? QString() : QString::number(int(state)));
}

// A row's name tip: its whole name, or the source photo's whole path, that
// an elided column may cut, then the extra line when there is one.
inline QString NameTip(const QTreeWidgetItem *row, const QString &extra = QString())
{
    const QString whole = row->text(2).isEmpty() ? row->text(0) : row->text(2);
    return extra.isEmpty() ? whole : whole + QLatin1Char('\n') + extra;
}

// A row without a check box: it counts as unchecked and shows none.
inline void RemoveCheckBox(QTreeWidgetItem *row)
{
    row->setData(0, Qt::CheckStateRole, QVariant());
}

inline QFont RowFont(bool underline = false)
{
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setUnderline(underline);
    return font;
}

inline void SetButtonText(QPushButton *button, const QColor &colour)
{
    QPalette palette = button->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

inline bool ListsLanguage(std::initializer_list<const char *> codes)
{
    const QString language = gRepairProgram.LanguageCode();
    for (const char *code : codes) {
        if (language == QLatin1String(code))
            return true;
    }
    return false;
}

// The "Advance Repair" link of a failed row.
inline void MakeAdvanceRepairLink(QPushButton *button, const QColor &colour)
{
    button->setFont(RowFont(true));
    // The style sheet first: setting it polishes the button's palette anew.
    button->setStyleSheet(QStringLiteral("Text-align:left;background:transparent"));
    SetButtonText(button, colour);
    button->setText(BrowseRepairDlg::tr("Advance Repair"));
    button->show();
    button->setEnabled(true);
}

} // namespace resultrows

template <typename T>
std::optional<T> BrowseRepairDlg::AskGuiThread(std::function<T()> work)
{
    struct Answer
    {
        bool done = false;
        T value{};
    };
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        this,
        [this, answer, work] {
            T value = work();
            std::lock_guard<std::mutex> lock(m_waitMutex);
            answer->value = std::move(value);
            answer->done = true;
            m_waitWake.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_waitWake.wait(lock, [&] { return answer->done || LoopMustStop(); });
    if (!answer->done)
        return std::nullopt;
    return answer->value;
}
