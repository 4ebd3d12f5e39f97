// The "Select Disk Segment" dialog: limits an imaging job to a stretch of
// its source, chosen in two spin boxes or with the span slider over a
// percentage scale. The result is kept in GlobalApp's segment state and is
// stored in sectors on every close. Sources up to 1953525168 sectors are
// edited sector by sector, larger ones in units of 8 x factor sectors with
// the source's offsets within a unit kept aside.
#pragma once

#include "ui/kit/KitDialog.h"

#include <QVector>

class QSpinBox;
class QxtSpanSlider;

// Larger first or end sectors are edited in units (the sector count of a
// 1,000,204,886,016-byte disk at 512 bytes a sector).
constexpr qint64 SelectRegionUnitThreshold = 1953525168;

// The source's first and end sectors modulo the unit, kept while scaled.
extern quint32 SegmentStartRemainder;
extern quint32 SegmentEndRemainder;

class Ui_SelectRegionDialog
{
public:
    QLabel *CreateImageLabel = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QSpinBox *StartingSectorSpinBox = nullptr;
    QSpinBox *EndingSectorSpinBox = nullptr;
    QFrame *ScaleFrame = nullptr;
    QFrame *line = nullptr;
    QPushButton *ApplyButton = nullptr;
    QPushButton *CancelButton = nullptr;

    void setupUi(QDialog *dialog, QFrame *background);
    void retranslateUi(QDialog *dialog);
};

namespace Ui {
class SelectRegionDialog : public Ui_SelectRegionDialog {};
} // namespace Ui

class SelectRegionDlg : public KitDialog, public Ui::SelectRegionDialog
{
    Q_OBJECT
public:
    explicit SelectRegionDlg(QWidget *parent = nullptr);
    ~SelectRegionDlg() override;

    // Called by the owning page once after construction.
    void CreateSpanSlider();
    // Loads the range of GlobalApp::SegmentFirstSector to SegmentEndSector.
    void SetupSectorRange();
    // Shown (not modal) in the theme, centred on `area`; starts again from
    // the whole drive while GlobalApp::SegmentRangeStale is set.
    void ShowCentredOn(const QRect &area);
    // Checks the boxes (an invalid range gives a message and the full
    // range) and stores the segment in sectors; the close is never refused.
    bool ValidateAndStoreRange();

    void ApplyLanguageGeometry() override;
    void ApplyThemeFrame();
    void ApplyThemePalette();
    void ApplyThemeLabels();
    void ApplyButtonStyle();
    void ApplySliderStyle();
    void ApplySpinBoxStyle();
    void ApplyThemeScaleLines();

    QxtSpanSlider *SpanSlider() const { return m_pSlider; }

public slots:
    void OnSetRange();
    void OnRevert();

protected:
    void closeEvent(QCloseEvent *event) override;
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void BuildScale();
    void SetRoundedMask();
    void LoadRange(qint64 first, qint64 end);
    QString CaptionText() const;

    QxtSpanSlider *m_pSlider = nullptr;
    QVector<QLabel *> m_numberLabels;
    QVector<QLabel *> m_longTicks;
    QVector<QLabel *> m_shortTicks;
};
