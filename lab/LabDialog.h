// What the laboratory-service dialogs share on top of the kit's frame: a
// frameless tool window dragged by its top band, the title strip named by
// the product key's per-language title value (the laboratory's own name
// when the installation sets none, read again on every language change),
// one geometry table per dialog, the big laboratory picture, and links
// from the product key that open in the browser only when they are web
// addresses. A dialog builds its widgets, then calls FinishLabFrame.
#pragma once

#include "ui/kit/KitDialog.h"
#include "ui/kit/KitGeometry.h"

class LabDialog : public KitDialog
{
    Q_OBJECT
public:
    void ApplyLanguageGeometry() override;

    // The title the strip shows for the active language.
    QString LabTitle() const;

protected:
    // `titleKey` names the per-language title value ("LabTitle").
    LabDialog(int pageId, const char *formName, const char *titleKey, const QVector<GeometryRow> &geometry,
              QWidget *parent);

    // Geometry, tool window, title strip (its text label 30 pixels high,
    // times the scale when `scaledTitle`), background (Vibrant: the page's,
    // or the fixed string `vibrantFixed`), translucent dialog and border.
    void FinishLabFrame(bool scaledTitle, int vibrantFixed = 0);

    QString TitleAfterLanguageChange() const override { return LabTitle(); }

    // The per-language value `key` handed to the desktop when it is an http
    // or https address; anything else does nothing. The dialog stays open.
    void OpenLabLink(const QString &key) const;
    // The service text: the per-language `textKey` when set; else `sentence`
    // with the call line "Call Us: " + the per-language `callKey` under it
    // when that is set; else `sentence` alone.
    static QString ServiceText(const QString &textKey, const QString &callKey, const QString &sentence,
                               const QString &callUs);

    // ":/images/Resources/img_BigLabService.png" at its own size.
    QLabel *AddLabPicture(const char *name);
    QLabel *AddTextLabel(const char *name, int points, bool bold, Qt::Alignment alignment);

private:
    const char *m_titleKey;
    const QVector<GeometryRow> &m_geometry;
};
