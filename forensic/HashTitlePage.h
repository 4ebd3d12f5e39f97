// The forensic pages that show only a title and a one-line description
// (Find File By Hash, Verify Case Image): a frameless, translucent main
// window whose central widget is a background label holding the title area.
// The title lets mouse presses through to the page. The texts are
// translated in the page's class context.
#pragma once

#include <QMainWindow>

class QGridLayout;
class QLabel;

class HashTitlePage : public QMainWindow
{
    Q_OBJECT
public:
    QLabel *TitleLabel() const { return m_pTitleLabel; }
    QLabel *DescriptionLabel() const { return m_pDescriptionLabel; }

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

protected:
    // `formName` the form's object name; `title` and `description` the
    // untranslated texts (translated in the class context of the page).
    HashTitlePage(const char *formName, const char *title, const char *description, QWidget *parent);

    // The title, its row, the description, the content grid, the spacer,
    // the outer grid and the background label, at the current scale.
    void BuildTitleArea();
    void changeEvent(QEvent *event) override;

private:
    void Retranslate();

    const char *m_title;
    const char *m_description;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pDescriptionLabel = nullptr;
    QGridLayout *m_pContentGrid = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
};
