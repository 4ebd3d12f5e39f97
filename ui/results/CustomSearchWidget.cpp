/*
 * Draws a themed search box and drives a FindFile engine from it. Return, both find buttons and
 * Ctrl+G go through StartSearch, which swaps the find button for find-next; changing the text
 * swaps them back. The shortcut handlers read the visibility of the buttons as state, so showing
 * or hiding one also changes what the keys do. gApp.FindRunCount is zeroed at each text change and
 * keeps Return from repeating a search. The engine answers through signals: a message, a request
 * to clear the box or one to offer find-next.
 */
#include "ui/results/CustomSearchWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/results/FindFile.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QShortcut>

namespace {

int Scaled(int value)
{
    // Cut toward zero: 14 at a scale of 1.25 is 17.5 and gives 17.
    return int(float(value) * gApp.UiScale);
}

QString EditStyle()
{
    switch (gApp.Theme) {
    case ThemeVibrant:
        return QStringLiteral("QLineEdit {background: transparent; selection-background-color: rgb(191, 207, 214); "
                              "border-radius: 10px;color: #E8EFFF;}");
    case ThemeDark:
        return QStringLiteral("QLineEdit {background: transparent; selection-background-color: rgb(0x67, 0xC2, "
                              "0xFF); border-radius: 10px;color: #ABABAB;}");
    default:
        return QStringLiteral("QLineEdit {background: transparent; selection-background-color: rgb(191, 207, 214); "
                              "border-radius: 10px;color: #000000;}");
    }
}

// A 14-pixel picture button: `picture`.png, its Hover and Pressed forms.
QString IconButtonStyle(const QString &picture)
{
    // The base has no extension because the sheet appends the state and ".png" to it; one arg()
    // call fills every %1.
    const QString base = ThemePicture(picture);
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px}"
                          "QPushButton{border-image: url(%1.png);}"
                          "QPushButton:hover { border-image: url(%1Hover.png)}"
                          "QPushButton:pressed { border-image: url(%1Pressed.png);}"
                          "QPushButton:checked { border-image: url(%1Pressed.png);}"
                          "QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}")
        .arg(base);
}

// Takes a button that already exists, so that ClearButton gets the same look as the plain ones.
QPushButton *MakeIconButton(QPushButton *button, const QString &picture)
{
    button->setFixedSize(Scaled(14), Scaled(14));
    // A click must not take the keyboard focus away from the edit field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(IconButtonStyle(picture));
    return button;
}

} // namespace

QString SearchBoxFrameStyle(bool active)
{
    // Every state below uses this one picture, so hovering alone does not change the frame;
    // callers switch it by setting the sheet again.
    const QString picture = ThemePicture(active ? QStringLiteral("img_SearchBoundryHover.png")
                                                : QStringLiteral("img_SearchBoundry.png"));
    return QStringLiteral("QLabel{background:transparent;border-image: url(%1);border: 0px;border-radius:3px;}"
                          "QLabel:hover { border-image: url(%1)}"
                          "QLabel:pressed { border-image: url(%1);}"
                          "QLabel:checked { border-image: url(%1);}")
        .arg(picture);
}

CustomLineEdit::CustomLineEdit(QWidget *parent) : QLineEdit(parent) {}

CustomLineEdit::~CustomLineEdit() = default;

void CustomLineEdit::mousePressEvent(QMouseEvent *event)
{
    // Sent before the base handling, so the frame is active and the placeholder gone before the
    // field handles the click.
    emit OnEditBoxPressed();
    QLineEdit::mousePressEvent(event);
}

void CustomLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    // Nothing here reacts to losing the focus itself; an empty field returns to its resting look
    // at the next pointer move.
    if (!hasFocus() && text().isEmpty())
        emit OnEditBoxDefault();
    QLineEdit::mouseMoveEvent(event);
}

ClearButton::ClearButton(QWidget *parent) : QPushButton(parent)
{
    setToolTip(tr("Clear"));
}

ClearButton::~ClearButton() = default;

void ClearButton::textChanged(const QString &text)
{
    setVisible(!text.isEmpty());
}

void ClearButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setToolTip(tr("Clear"));
    QPushButton::changeEvent(event);
}

CustomSearchWidget::CustomSearchWidget(QWidget *parent) : CustomSearchWidget(std::make_unique<FindFile>(), parent) {}

// The engine must not be null: StartSearch calls it unchecked. This object owns it from here on.
CustomSearchWidget::CustomSearchWidget(std::unique_ptr<FindFile> engine, QWidget *parent)
    : QLabel(parent), m_pFindFile(std::move(engine))
{
    Build();
}

CustomSearchWidget::~CustomSearchWidget() = default;

void CustomSearchWidget::Build()
{
    m_pEdit = new CustomLineEdit(this);
    m_pEdit->setFrame(false);
    m_pEdit->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pEdit->setFocusPolicy(Qt::ClickFocus);
    m_pEdit->setAttribute(Qt::WA_TranslucentBackground);
    m_pEdit->setStyleSheet(EditStyle());

    m_pFindButton = MakeIconButton(new QPushButton(this), QStringLiteral("img_FindIcon"));
    m_pFindNextButton = MakeIconButton(new QPushButton(this), QStringLiteral("img_FindNext"));
    m_pFindNextButton->hide();
    m_pClearButton = new ClearButton(this);
    MakeIconButton(m_pClearButton, QStringLiteral("img_ClearIcon"));
    m_pClearButton->setCursor(Qt::ArrowCursor);
    // The field starts empty, so there is nothing to clear yet.
    m_pClearButton->hide();
    SetToolTips();

    // A child of the edit, so it lies over the field and moves with it. Unlike QLineEdit's own
    // placeholder, it has to be shown and hidden by the handlers below.
    m_pPlaceholder = new QLabel(m_pEdit);
    m_pPlaceholder->setFixedSize(Scaled(80), Scaled(19));
    m_pPlaceholder->setFont(QFont(QStringLiteral("Roboto"), 8));
    m_pPlaceholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pPlaceholder->setAttribute(Qt::WA_TranslucentBackground);
    SetPlaceholderText(false);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setRowMinimumHeight(0, Scaled(20));
    // These columns hold no widget and serve as gaps. Find and find-next sit side by side in 3 and
    // 4, and as one is hidden the visible one takes the room.
    for (int column : {0, 2, 5, 7})
        grid->setColumnMinimumWidth(column, Scaled(5));
    grid->addWidget(m_pEdit, 0, 1, Qt::AlignVCenter);
    grid->addWidget(m_pFindButton, 0, 3, Qt::AlignVCenter);
    grid->addWidget(m_pFindNextButton, 0, 4, Qt::AlignVCenter);
    grid->addWidget(m_pClearButton, 0, 6, Qt::AlignVCenter);

    // Layouts stretch the frame as they would a plain line edit.
    setSizePolicy(m_pEdit->sizePolicy());
    setBackgroundRole(m_pEdit->backgroundRole());
    setMouseTracking(true);
    // Needed for the input method events that are forwarded to the edit at the end of the class.
    setAttribute(Qt::WA_InputMethodEnabled);

    m_pFindShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_F), this);
    m_pFindNextShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_G), this);
    // The keys work wherever the focus is within the window, not just in this box.
    m_pFindShortcut->setContext(Qt::WindowShortcut);
    m_pFindNextShortcut->setContext(Qt::WindowShortcut);

    connect(m_pClearButton, &QPushButton::clicked, this, &CustomSearchWidget::OnCustomLineEditClear);
    connect(m_pEdit, &QLineEdit::textChanged, this, &CustomSearchWidget::OnnCustomLineEditTextChanged);
    connect(m_pEdit, &QLineEdit::returnPressed, this, &CustomSearchWidget::SearchNow);
    connect(m_pEdit, &CustomLineEdit::OnEditBoxPressed, this, &CustomSearchWidget::OnCustomLineEditPressed);
    connect(m_pEdit, &CustomLineEdit::OnEditBoxDefault, this, &CustomSearchWidget::SetEditBoxDefault);
    connect(m_pFindButton, &QPushButton::clicked, this, &CustomSearchWidget::OnFindText);
    connect(m_pFindNextButton, &QPushButton::clicked, this, &CustomSearchWidget::OnFindNext);
    connect(m_pFindFile.get(), &FindFile::InfoSignal, this, &CustomSearchWidget::OnInfo);
    connect(m_pFindFile.get(), &FindFile::ClearSearchBox, this, &CustomSearchWidget::OnClearSearchBox);
    connect(m_pFindFile.get(), &FindFile::ShowFindNext, this, &CustomSearchWidget::ShowFindNextBtn);
    connect(m_pFindShortcut, &QShortcut::activated, this, &CustomSearchWidget::OnFindUsingShortcut);
    connect(m_pFindNextShortcut, &QShortcut::activated, this, &CustomSearchWidget::OnFindNextUsingShortcut);
}

void CustomSearchWidget::ApplyDefaultBoxStyle()
{
    setStyleSheet(SearchBoxFrameStyle(false));
}

QString CustomSearchWidget::SearchText() const
{
    // A leading "*." loses its star, so "*.txt" searches for ".txt"; a text such as "*a" is left
    // as typed.
    const QString text = m_pEdit->text();
    return text.startsWith(QLatin1String("*.")) ? text.mid(1) : text;
}

void CustomSearchWidget::StartSearch(bool fromFirstEntry)
{
    const QString text = SearchText();
    if (text.isEmpty())
        return;
    // The swap comes before the search. If the engine asks for the box to be cleared during the
    // call, the text change brings the find button back, and a later swap would undo that.
    m_pFindButton->hide();
    m_pFindNextButton->show();
    if (fromFirstEntry)
        m_pFindFile->FindFirst(text);
    else
        m_pFindFile->FindNext(text);
}

// Each theme has two colours: one for the first build, the other once the language has changed.
// The theme is read at the time of the call.
void CustomSearchWidget::SetPlaceholderText(bool afterLanguageChange)
{
    const char *colour;
    switch (gApp.Theme) {
    case ThemeVibrant: colour = afterLanguageChange ? "#7D96AF" : "#BFD5FF"; break;
    case ThemeDark: colour = afterLanguageChange ? "#FFFFFF" : "#AAAAAA"; break;
    default: colour = afterLanguageChange ? "#000000" : "#6C6C6C"; break;
    }
    m_pPlaceholder->setText(
        QStringLiteral("<html><head/><body><p><span style=\" color:%1;\">%2</span></p></body></html>")
            .arg(QLatin1String(colour), tr("Search")));
}

void CustomSearchWidget::SetToolTips()
{
    m_pFindButton->setToolTip(tr("Find"));
    m_pFindNextButton->setToolTip(tr("Find Next"));
}

void CustomSearchWidget::OnCustomLineEditPressed()
{
    setStyleSheet(SearchBoxFrameStyle(true));
    m_pPlaceholder->hide();
}

// Return: one search per text; typing again allows the next.
void CustomSearchWidget::SearchNow()
{
    // OnFindText and the Ctrl+G handler raise the counter too, so Return after either does nothing
    // until the text changes.
    if (gApp.FindRunCount != 0 || SearchText().isEmpty())
        return;
    StartSearch(true);
    ++gApp.FindRunCount;
}

void CustomSearchWidget::OnnCustomLineEditTextChanged(const QString &text)
{
    // Runs for every change, typed or made by clear(), and makes the text count as not yet
    // searched.
    gApp.FindRunCount = 0;
    m_pPlaceholder->setVisible(text.isEmpty());
    m_pClearButton->setVisible(!text.isEmpty());
    m_pFindButton->show();
    m_pFindNextButton->hide();
}

void CustomSearchWidget::OnCustomLineEditClear()
{
    // If there was text, clear() triggers the text-changed handler, which resets the counter,
    // buttons and placeholder.
    m_pEdit->clear();
    m_pEdit->setFocus();
}

void CustomSearchWidget::SetEditBoxDefault()
{
    setStyleSheet(SearchBoxFrameStyle(false));
    m_pPlaceholder->show();
}

void CustomSearchWidget::OnFindText()
{
    // The run counter is not tested, so each click searches again from the first entry.
    if (gApp.RightPaneFillBusy || SearchText().isEmpty())
        return;
    StartSearch(true);
    ++gApp.FindRunCount;
}

void CustomSearchWidget::OnFindNext()
{
    // An empty text needs no test here, as StartSearch drops it.
    if (gApp.RightPaneFillBusy)
        return;
    StartSearch(false);
}

void CustomSearchWidget::OnFindUsingShortcut()
{
    // A visible clear or find-next button means a text is entered or a search can go on; Ctrl+F
    // then leaves the box as it is.
    if (gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || m_pFindNextButton->isVisible()
        || m_pClearButton->isVisible())
        return;
    setStyleSheet(SearchBoxFrameStyle(true));
    m_pPlaceholder->hide();
    m_pEdit->clear();
    m_pEdit->setFocus();
}

void CustomSearchWidget::OnFindNextUsingShortcut()
{
    // Ctrl+G is the counterpart: it works only while find-next is on show, so it cannot start a
    // first search.
    if (gApp.RightPaneFillBusy || gApp.PreviewExtractBusy || !m_pFindNextButton->isVisible()
        || SearchText().isEmpty())
        return;
    StartSearch(false);
    ++gApp.FindRunCount;
}

void CustomSearchWidget::ShowFindNextBtn()
{
    m_pFindButton->hide();
    m_pFindNextButton->show();
}

void CustomSearchWidget::OnInfo(const QString &text)
{
    gApp.DialogParent = MainWindowWidget();
    // Without a main window the message gets an empty rectangle and a null parent.
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : QRect();
    gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Find"), text, 1, area, gApp.DialogParent);
}

void CustomSearchWidget::OnClearSearchBox()
{
    OnCustomLineEditClear();
}

bool CustomSearchWidget::event(QEvent *event)
{
    // The edit decides first whether a key is its own, so editing keys are not lost to window
    // shortcuts. The cast is there because event() is public in QObject; the virtual call still
    // reaches the edit.
    if (event->type() == QEvent::ShortcutOverride)
        return static_cast<QObject *>(m_pEdit)->event(event);
    return QWidget::event(event);
}

void CustomSearchWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking, set in Build, delivers moves without a pressed button, so passing over the
    // frame is enough to restore the placeholder.
    if (!m_pEdit->hasFocus() && m_pEdit->text().isEmpty())
        m_pPlaceholder->show();
    QLabel::mouseMoveEvent(event);
}

void CustomSearchWidget::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
}

void CustomSearchWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        SetPlaceholderText(true);
        // The clear button is not included, as it renews its own tip in ClearButton::changeEvent.
        SetToolTips();
    }
    QLabel::changeEvent(event);
}

void CustomSearchWidget::inputMethodEvent(QInputMethodEvent *event)
{
    // Composed text that arrives at the frame is entered in the edit.
    static_cast<QObject *>(m_pEdit)->event(event);
}

QVariant CustomSearchWidget::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The answer must describe the edit, such as its cursor and text, because that is where the
    // composed text goes.
    return m_pEdit->inputMethodQuery(query);
}
