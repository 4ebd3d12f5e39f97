#include "forensic/ForensicHashSettingsWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "forensic/TaggingWdgt.h"
#include "platform/Platform.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ThemedFileDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The algorithm grid, row by row, as places in flag order.
constexpr int kAlgorithmGrid[3][5] = {
    {0, 1, 2, 3, 4},      // MD4 MD5 SHA1 SHA224 SHA256
    {6, 5, 7, 8, 9},      // SHA512 SHA384 SHA3_224 SHA3_384 SHA3_256
    {10, 11, 13, 12, 14}, // SHA3_512 Keccak_224 Keccak_256 Keccak_384 Keccak_512
};
constexpr int kGridX[5] = {20, 130, 260, 390, 520};
constexpr int kGridY[3] = {65, 95, 125};

const char *const kTagPictures[kForensicTagCount] = {
    ":/images/Forensic/img_Red.png",    ":/images/Forensic/img_Blue.png",   ":/images/Forensic/img_Cyan.png",
    ":/images/Forensic/img_Green.png",  ":/images/Forensic/img_Purple.png", ":/images/Forensic/img_Orange.png",
    ":/images/Forensic/img_LightGreen.png",
};

// The user store and the product key, open while an operation runs.
struct OpenedStores
{
    std::unique_ptr<platform::SettingsStore> user
        = platform::Settings().Open(UserStoreLocation(gApp.Product));
    std::unique_ptr<platform::SettingsStore> product
        = platform::Settings().Open(platform::SettingsLocationForRegistryPath(gApp.SettingsRegPath));
    ForensicStores View() const { return {user.get(), product.get()}; }
};

QStringList DefaultTagNames()
{
    QStringList names;
    for (int tag = 1; tag <= kForensicTagCount; ++tag)
        names << DefaultTagName(tag);
    return names;
}

QFont Roboto(int points) { return QFont(QStringLiteral("Roboto"), points); }

QString RichParagraph(const QString &text) { return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>"); }

// Available: enabled at full opacity; unavailable: disabled and faded.
void SetAvailable(QWidget *widget, bool available)
{
    widget->setEnabled(available);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(available ? 1.0 : 0.6);
}

void SetOpacity(QWidget *widget, qreal opacity)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(opacity);
    widget->setGraphicsEffect(effect);
}

QString SheetPixels(float designPixels)
{
    return QString::number(double(designPixels * gApp.UiScale), 'g', 6) + QStringLiteral("px");
}

QString ThemeSubfolder()
{
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow/");
    case ThemeDark: return QStringLiteral("Dark/");
    default: return QStringLiteral("Light/");
    }
}

int Scaled(int design) { return int(float(design) * gApp.UiScale); }

QRect Scaled(const QRect &r) { return QRect(Scaled(r.x()), Scaled(r.y()), Scaled(r.width()), Scaled(r.height())); }

} // namespace

ForensicHashSettingsWdgt::ForensicHashSettingsWdgt(QWidget *parent) : QMainWindow(parent)
{
    // A page of the main window's page area, not a window of its own
    // (QMainWindow always starts as one).
    setWindowFlags(Qt::Widget);
    m_tell = [this](const QString &title, const QString &heading, const QString &body) {
        QWidget *main = MainWindowWidget();
        gApp.ShowMediumMessageDlg(2, title, heading, body, main ? main->geometry() : geometry(), main ? main : this);
    };
    m_askFolder = [](QWidget *) { return AskExistingFolder(ForensicHashSettingsWdgt::tr("Choose Location")); };

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ForensicSettingsWidget"));
    resize(1050, 555);
    setMinimumSize(1050, 553);
    BuildForm();
    BuildPageLayout();
    {
        OpenedStores stores;
        ForensicSettingsForm form = ReadForm();
        SetThemeSeparators();
        for (QLabel *line : m_lines) {
            line->setScaledContents(true);
            SetOpacity(line, 0.2);
        }
        InitForensicDefaults(stores.View(), form, DefaultTagNames());
        ShowForm(form);
        for (QCheckBox *box : CheckBoxes())
            box->installEventFilter(this);
    }
    LoadSettings();
    ConnectSignals();
    SetDpiGeometry();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

ForensicHashSettingsWdgt::~ForensicHashSettingsWdgt() = default;

void ForensicHashSettingsWdgt::BuildForm()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    m_frame = new QFrame(central);
    m_frame->setObjectName(QStringLiteral("frame"));
    m_frame->setFrameShape(QFrame::StyledPanel);
    auto place = [this](QWidget *w, const QRect &r) { m_geometry.append({w, r}); };
    auto frame = [&](QWidget *parent, const char *name, int w, int h) {
        auto *f = new QFrame(parent);
        f->setObjectName(QLatin1String(name));
        m_geometry.append({f, QRect(0, 0, w, h)});
        return f;
    };
    auto label = [&](QWidget *parent, const char *name, const QRect &r, bool description) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setFont(Roboto(description ? 9 : 10));
        if (description) {
            l->setTextFormat(Qt::RichText);
            l->setWordWrap(true);
            m_descriptions << l;
        }
        if (!r.isNull())
            place(l, r);
        return l;
    };
    auto check = [&](QWidget *parent, const char *name, const QRect &r) {
        auto *c = new QCheckBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setFont(Roboto(10));
        place(c, r);
        return c;
    };
    auto button = [&](QWidget *parent, const char *name, const QRect &r) {
        auto *b = new QPushButton(parent);
        b->setObjectName(QLatin1String(name));
        b->setFont(Roboto(9));
        place(b, r);
        return b;
    };

    auto *top = frame(m_frame, "TopFrame", 731, 170);
    m_topFrame = top;
    m_selectLabel = label(top, "SelectHashAlgoLabel", QRect(20, 5, 400, 22), false);
    label(top, "SelectHashAlgoDescLabel", QRect(20, 28, 690, 32), true);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column) {
            const int index = kAlgorithmGrid[row][column];
            const QByteArray key = HashAlgorithmRows()[size_t(index)].settingsKey;
            AlgorithmBoxes[size_t(index)]
                = check(top, (key + "CheckBox").constData(), QRect(kGridX[column], kGridY[row], 100, 20));
        }
    SaveChangesButton = button(top, "SaveChangesButton", QRect(635, 145, 81, 20));

    auto expand = [&](const char *name) {
        auto *b = new QPushButton(m_frame);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        b->setFlat(true);
        place(b, QRect(0, 0, 16, 16));
        return b;
    };
    GenerateHashExpandBtn = expand("GenerateHashExpandBtn");
    SaveHashExpandBtn = expand("SaveHashExpandBtn");
    TaggingExpandBtn = expand("TaggingExpandBtn");
    ReportExpandBtn = expand("ReportExpandBtn");
    for (const char *name : {"GenerateHashOptionsLabel", "SaveHashOptionsLabel", "TaggingOptionsLabel", "ReportOptionsLabel"})
        m_sectionLabels << label(m_frame, name, QRect(), false);

    GenerateHashFrame = frame(m_frame, "GenerateHashFrame", 731, 160);
    ScanningProgressHashCheckBox = check(GenerateHashFrame, "ScanningProgressHashCheckBox", QRect(20, 8, 690, 20));
    label(GenerateHashFrame, "HashScanningProgressLabel", QRect(46, 30, 660, 20), true);
    SavingHashCheckBox = check(GenerateHashFrame, "SavingHashCheckBox", QRect(20, 56, 690, 20));
    label(GenerateHashFrame, "HashSavingProgressLabel", QRect(46, 78, 660, 20), true);
    SystemFilesHashCheckBox = check(GenerateHashFrame, "SystemFilesHashCheckBox", QRect(20, 104, 690, 20));
    label(GenerateHashFrame, "SystemFilesHashDescLabel", QRect(46, 126, 660, 20), true);

    SaveHashFrame = frame(m_frame, "SaveHashFrame", 731, 190);
    SaveHashInLogCheckBox = check(SaveHashFrame, "SaveHashInLogCheckBox", QRect(20, 8, 690, 20));
    label(SaveHashFrame, "SaveHashInLogDescLabel", QRect(46, 30, 660, 20), true);
    ExportHashCheckBox = check(SaveHashFrame, "ExportHashCheckBox", QRect(20, 56, 690, 20));
    label(SaveHashFrame, "ExportHashDescLabel", QRect(46, 78, 660, 20), true);
    DefaultRadioButton = new QRadioButton(SaveHashFrame);
    DefaultRadioButton->setObjectName(QStringLiteral("DefaultRadioButton"));
    CustomRadioButton = new QRadioButton(SaveHashFrame);
    CustomRadioButton->setObjectName(QStringLiteral("CustomRadioButton"));
    for (QRadioButton *radio : {DefaultRadioButton, CustomRadioButton})
        radio->setFont(Roboto(9));
    place(DefaultRadioButton, QRect(46, 102, 600, 20));
    place(CustomRadioButton, QRect(46, 126, 600, 20));
    PathLineEdit = new QLineEdit(SaveHashFrame);
    PathLineEdit->setObjectName(QStringLiteral("PathLineEdit"));
    PathLineEdit->setReadOnly(true);
    PathLineEdit->setFont(Roboto(9));
    place(PathLineEdit, QRect(46, 154, 580, 22));
    SelectPathButton = button(SaveHashFrame, "SelectPathButton", QRect(636, 155, 92, 20));

    TaggingFrame = frame(m_frame, "TaggingFrame", 731, 160);
    label(TaggingFrame, "TaggingDescLabel", QRect(20, 8, 690, 22), true);
    const int tagX[3] = {20, 260, 490};
    const int tagY[3] = {40, 70, 100};
    for (int i = 0; i < kForensicTagCount; ++i) {
        const QPoint at(tagX[i % 3], tagY[i / 3]);
        auto *pix = label(TaggingFrame, QByteArray("Tag" + QByteArray::number(i + 1) + "PixLabel").constData(),
                          QRect(at, QSize(20, 20)), false);
        pix->setScaledContents(true);
        TagPixLabels[size_t(i)] = pix;
        auto *edit = new QLineEdit(TaggingFrame);
        edit->setObjectName(QStringLiteral("Tag%1LineEdit").arg(i + 1));
        edit->setFont(Roboto(9));
        place(edit, QRect(at + QPoint(26, 0), QSize(180, 20)));
        TagLineEdits[size_t(i)] = edit;
    }
    TagSaveButton = button(TaggingFrame, "TagSaveButton", QRect(510, 132, 111, 20));
    TagResetButton = button(TaggingFrame, "TagResetButton", QRect(630, 132, 81, 20));

    ReportFrame = frame(m_frame, "ReportFrame", 731, 160);
    PreviewInReportCheckBox = check(ReportFrame, "PreviewInReportCheckBox", QRect(20, 8, 690, 20));
    EvidenceInReportCheckBox = check(ReportFrame, "EvidenceInReportCheckBox", QRect(20, 38, 690, 20));

    for (int i = 1; i <= 5; ++i) {
        auto *line = label(m_frame, QByteArray("HashLine" + QByteArray::number(i)).constData(), QRect(0, 0, 730, 1), false);
        m_lines << line;
    }
    m_geometry.append({m_frame, QRect(0, 0, 731, 551)});
    Retranslate();
}

QList<QCheckBox *> ForensicHashSettingsWdgt::CheckBoxes() const
{
    QList<QCheckBox *> boxes(AlgorithmBoxes.begin(), AlgorithmBoxes.end());
    boxes << ScanningProgressHashCheckBox << SavingHashCheckBox << SystemFilesHashCheckBox << SaveHashInLogCheckBox
          << ExportHashCheckBox << PreviewInReportCheckBox << EvidenceInReportCheckBox;
    return boxes;
}

void ForensicHashSettingsWdgt::Retranslate()
{
    setWindowTitle(QString());
    auto text = [this](const char *name, const QString &value) {
        if (auto *l = findChild<QLabel *>(QLatin1String(name)))
            l->setText(l->textFormat() == Qt::RichText ? RichParagraph(value) : value);
    };
    text("SelectHashAlgoLabel", tr("Select Hash Algorithms"));
    text("SelectHashAlgoDescLabel",
         tr("Hash values will be calculated using the selected algorithms. Choose any two algorithms and click 'Apply'."));
    for (int i = 0; i < kHashAlgorithmCount; ++i)
        AlgorithmBoxes[size_t(i)]->setText(QString::fromLatin1(HashAlgorithmRows()[size_t(i)].settingsKey));
    text("GenerateHashOptionsLabel", tr("Generate Hash Options"));
    text("SaveHashOptionsLabel", tr("Save Hash Options"));
    text("TaggingOptionsLabel", tr("Tagging Options"));
    text("ReportOptionsLabel", tr("Report Options"));
    ScanningProgressHashCheckBox->setText(tr("Generate hash of files while scanning"));
    text("HashScanningProgressLabel", tr("Additional time will be required to calculate the hash of files."));
    SavingHashCheckBox->setText(tr("Generate hash of files while saving"));
    text("HashSavingProgressLabel", tr("Saving hash values along with files will require additional time."));
    SystemFilesHashCheckBox->setText(tr("Don't calculate hash of system files"));
    text("SystemFilesHashDescLabel", tr("This will save time since hash calculation of system files will be skipped."));
    SaveHashInLogCheckBox->setText(tr("Save the hash value of each file individually"));
    text("SaveHashInLogDescLabel", tr("The hash value of each file will be saved in the same location."));
    ExportHashCheckBox->setText(tr("Export hash in HTML "));
    text("ExportHashDescLabel", tr("Hash values will be saved with the file list as HTML."));
    DefaultRadioButton->setText(tr("Save HTML in the #Root folder of recovered data"));
    CustomRadioButton->setText(tr("Choose different location to save HTML"));
    SelectPathButton->setText(tr("Browse"));
    text("TaggingDescLabel", tr("Change the name of tagging as per your own choice.."));
    PreviewInReportCheckBox->setText(tr("Include photo preview in the report"));
    EvidenceInReportCheckBox->setText(tr("Prompt for evidence details if unavailable before report save"));
    SaveChangesButton->setText(tr("Apply"));
    TagSaveButton->setText(tr("Save Changes"));
    TagResetButton->setText(tr("Reset"));
    if (TitleLabel)
        TitleLabel->setText(tr("Forensic Settings"));
}

void ForensicHashSettingsWdgt::BuildPageLayout()
{
    for (QCheckBox *box : CheckBoxes())
        box->setAttribute(Qt::WA_TranslucentBackground);
    SetThemeCheckBoxStyle();
    for (QLabel *l : findChildren<QLabel *>())
        l->setAttribute(Qt::WA_TranslucentBackground);
    for (QFrame *f : findChildren<QFrame *>())
        if (!qobject_cast<QLabel *>(f))
            f->setAttribute(Qt::WA_TranslucentBackground);

    TitleLabel = new QLabel(tr("Forensic Settings"), this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setFont(Roboto(16));
    TitleLabel->setAlignment(Qt::AlignCenter);
    TitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    TitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetThemePalette();
    for (QLabel *description : m_descriptions)
        SetOpacity(description, 0.6);

    const float s = gApp.UiScale;
    auto header = [](QPushButton *button, QLabel *text) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        grid->addWidget(button, 0, 0);
        grid->addItem(new QSpacerItem(int(8 * gApp.UiScale), 1, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 1);
        grid->addWidget(text, 0, 2);
        grid->setColumnStretch(3, 1);
        return grid;
    };
    auto *controls = new QGridLayout(m_frame);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(0);
    int row = 0;
    auto gap = [&] { controls->setRowMinimumHeight(row++, int(5 * s)); };
    auto add = [&](QWidget *w) {
        controls->addWidget(w, row++, 0);
        gap();
    };
    auto addHeader = [&](QPushButton *b, QLabel *l) {
        controls->addLayout(header(b, l), row++, 0);
        gap();
    };
    add(m_topFrame);
    add(m_lines[0]);
    addHeader(GenerateHashExpandBtn, m_sectionLabels[0]);
    add(GenerateHashFrame);
    add(m_lines[1]);
    addHeader(SaveHashExpandBtn, m_sectionLabels[1]);
    add(SaveHashFrame);
    add(m_lines[2]);
    addHeader(TaggingExpandBtn, m_sectionLabels[2]);
    add(TaggingFrame);
    add(m_lines[3]);
    addHeader(ReportExpandBtn, m_sectionLabels[3]);
    add(ReportFrame);
    controls->addWidget(m_lines[4], row++, 0);
    controls->setRowStretch(row, 1);

    auto *titleGrid = new QGridLayout;
    titleGrid->setContentsMargins(0, 0, 0, 0);
    titleGrid->setSpacing(0);
    titleGrid->addWidget(TitleLabel, 0, 0);
    titleGrid->setColumnStretch(1, 1);
    auto *pageGrid = new QGridLayout;
    pageGrid->setContentsMargins(0, 0, 0, 0);
    pageGrid->setSpacing(0);
    pageGrid->setRowMinimumHeight(0, int(30 * s));
    pageGrid->addLayout(titleGrid, 1, 0);
    pageGrid->setRowMinimumHeight(2, int(20 * s));
    pageGrid->addWidget(m_frame, 3, 0);
    pageGrid->setRowMinimumHeight(4, int(30 * s));
    pageGrid->setRowStretch(5, 1);

    auto *content = new QLabel(this);
    content->setObjectName(QStringLiteral("PageContentLabel"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    m_pMaximizedSpacer = new QLabel(content);
    m_pMaximizedSpacer->setFixedSize(int(30 * s), qMax(1, int(s)));
    m_pMaximizedSpacer->hide();
    auto *outer = new QGridLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setColumnMinimumWidth(0, int(260 * s));
    outer->addWidget(m_pMaximizedSpacer, 0, 1);
    outer->addLayout(pageGrid, 0, 2);
    outer->setColumnMinimumWidth(3, int(40 * s));
    // The form's frame now lives in the page grid; the widget it was built
    // in goes with the old central widget.
    setCentralWidget(content);
    setAttribute(Qt::WA_TranslucentBackground);

    GenerateHashExpandBtn->setChecked(true);
    OpenSection(GenerateHashExpandBtn);
}

void ForensicHashSettingsWdgt::OpenSection(QPushButton *button)
{
    const std::pair<QPushButton *, QFrame *> sections[] = {
        {GenerateHashExpandBtn, GenerateHashFrame},
        {SaveHashExpandBtn, SaveHashFrame},
        {TaggingExpandBtn, TaggingFrame},
        {ReportExpandBtn, ReportFrame},
    };
    if (!button->isChecked())
        return;
    for (const auto &section : sections) {
        const bool open = section.first == button;
        section.second->setVisible(open);
        section.first->setEnabled(!open);
        if (!open)
            section.first->setChecked(false);
    }
}

void ForensicHashSettingsWdgt::OnGenerateHashExpand() { OpenSection(GenerateHashExpandBtn); }
void ForensicHashSettingsWdgt::OnSaveHashExpand() { OpenSection(SaveHashExpandBtn); }
void ForensicHashSettingsWdgt::OnTagExpand() { OpenSection(TaggingExpandBtn); }
void ForensicHashSettingsWdgt::OnReportExpand() { OpenSection(ReportExpandBtn); }

void ForensicHashSettingsWdgt::ConnectSignals()
{
    connect(DefaultRadioButton, &QRadioButton::clicked, this, &ForensicHashSettingsWdgt::OnDefaultLocationClicked);
    connect(CustomRadioButton, &QRadioButton::clicked, this, &ForensicHashSettingsWdgt::OnCustomLocationClicked);
    connect(SelectPathButton, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnSelectPathForExportHTML);
    connect(SaveChangesButton, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnSaveChangesAlgorithm);
    connect(GenerateHashExpandBtn, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnGenerateHashExpand);
    connect(SaveHashExpandBtn, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnSaveHashExpand);
    connect(TaggingExpandBtn, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnTagExpand);
    connect(ReportExpandBtn, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnReportExpand);
    connect(TagResetButton, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnTagReset);
    connect(TagSaveButton, &QPushButton::clicked, this, &ForensicHashSettingsWdgt::OnTagSave);
    connect(ScanningProgressHashCheckBox, &QCheckBox::clicked, this, &ForensicHashSettingsWdgt::HashOnScanningClicked);
    connect(SystemFilesHashCheckBox, &QCheckBox::clicked, this, &ForensicHashSettingsWdgt::SystemFilesHashClicked);
    connect(SavingHashCheckBox, &QCheckBox::clicked, this, &ForensicHashSettingsWdgt::HashOnSavingClicked);
    for (QCheckBox *box : {SaveHashInLogCheckBox, ExportHashCheckBox, PreviewInReportCheckBox, EvidenceInReportCheckBox})
        connect(box, &QCheckBox::clicked, this, &ForensicHashSettingsWdgt::SaveSettings);
    for (QCheckBox *box : AlgorithmBoxes)
        connect(box, &QCheckBox::clicked, this, &ForensicHashSettingsWdgt::OnAlgorithmClicked);
}

void ForensicHashSettingsWdgt::SetDpiGeometry()
{
    for (const auto &entry : qAsConst(m_geometry)) {
        QWidget *w = entry.first;
        const QRect r = Scaled(entry.second);
        if (w == m_frame || w->parentWidget() == m_frame) {
            w->setFixedSize(r.size());
        } else {
            w->setGeometry(r);
        }
    }
    m_frame->setMinimumSize(Scaled(QRect(0, 0, 731, 550)).size());
}

ForensicSettingsForm ForensicHashSettingsWdgt::ReadForm() const
{
    ForensicSettingsForm form;
    auto box = [](const QCheckBox *b) { return ForensicSettingsForm::Box{b->isChecked(), b->isEnabled()}; };
    form.scanning = box(ScanningProgressHashCheckBox);
    form.saving = box(SavingHashCheckBox);
    form.systemFiles = box(SystemFilesHashCheckBox);
    form.saveInLog = SaveHashInLogCheckBox->isChecked();
    form.exportHtml = ExportHashCheckBox->isChecked();
    form.defaultLocation = DefaultRadioButton->isChecked();
    form.customLocation = CustomRadioButton->isChecked();
    form.pathShown = !PathLineEdit->isHidden();
    form.path = PathLineEdit->text();
    form.evidence = EvidenceInReportCheckBox->isChecked();
    form.preview = PreviewInReportCheckBox->isChecked();
    for (int i = 0; i < kHashAlgorithmCount; ++i)
        form.algorithms[size_t(i)] = AlgorithmBoxes[size_t(i)]->isChecked() ? 1 : 0;
    for (int i = 0; i < kForensicTagCount; ++i)
        form.tags[size_t(i)] = TagLineEdits[size_t(i)]->text();
    return form;
}

void ForensicHashSettingsWdgt::ShowForm(const ForensicSettingsForm &form)
{
    auto box = [](QCheckBox *b, const ForensicSettingsForm::Box &state) {
        b->setChecked(state.checked);
        SetAvailable(b, state.available);
    };
    box(ScanningProgressHashCheckBox, form.scanning);
    box(SavingHashCheckBox, form.saving);
    box(SystemFilesHashCheckBox, form.systemFiles);
    SaveHashInLogCheckBox->setChecked(form.saveInLog);
    ExportHashCheckBox->setChecked(form.exportHtml);
    // Both radios may be off (before the first load), so the page keeps
    // them apart itself.
    for (QRadioButton *radio : {DefaultRadioButton, CustomRadioButton})
        radio->setAutoExclusive(false);
    DefaultRadioButton->setChecked(form.defaultLocation);
    CustomRadioButton->setChecked(form.customLocation);
    for (QRadioButton *radio : {DefaultRadioButton, CustomRadioButton})
        radio->setAutoExclusive(true);
    PathLineEdit->setText(form.path);
    PathLineEdit->setVisible(form.pathShown);
    SelectPathButton->setVisible(form.pathShown);
    EvidenceInReportCheckBox->setChecked(form.evidence);
    PreviewInReportCheckBox->setChecked(form.preview);
    for (int i = 0; i < kHashAlgorithmCount; ++i)
        AlgorithmBoxes[size_t(i)]->setChecked(form.algorithms[size_t(i)] != 0);
    for (int i = 0; i < kForensicTagCount; ++i)
        TagLineEdits[size_t(i)]->setText(form.tags[size_t(i)]);
}

void ForensicHashSettingsWdgt::LoadSettings()
{
    OpenedStores stores;
    ForensicSettingsForm form = ReadForm();
    LoadForensicSettings(stores.View(), form, DefaultTagNames());
    ShowForm(form);
    for (int i = 0; i < kForensicTagCount; ++i)
        TagPixLabels[size_t(i)]->setPixmap(QPixmap(QLatin1String(kTagPictures[i])));
    SaveChangesButton->setEnabled(false);
    SaveChangesButton->hide();
}

void ForensicHashSettingsWdgt::SaveAlgorithms()
{
    OpenedStores stores;
    SaveForensicAlgorithms(stores.user.get(), ReadForm());
}

void ForensicHashSettingsWdgt::SaveSettings()
{
    OpenedStores stores;
    SaveForensicOptions(stores.View(), ReadForm());
}

bool ForensicHashSettingsWdgt::IsAlgorithmChoiceChanged() const { return ::IsAlgorithmChoiceChanged(ReadForm()); }

void ForensicHashSettingsWdgt::OnAlgorithmClicked()
{
    const bool changed = IsAlgorithmChoiceChanged();
    SaveChangesButton->setEnabled(changed);
    SaveChangesButton->setVisible(changed);
}

void ForensicHashSettingsWdgt::Tell(const QString &heading, const QString &body, const QString &title)
{
    if (m_tell)
        m_tell(title, heading, body);
}

void ForensicHashSettingsWdgt::OnSaveChangesAlgorithm()
{
    const QString title = tr("Hash Algorithm");
    const int count = TickedAlgorithmCount(ReadForm());
    if (count == 2) {
        SaveAlgorithms();
        Tell(tr("Hash algorithms marked."),
             tr("The selected hash algorithms are marked and will be used to calculate hash values."), title);
        SaveChangesButton->setEnabled(false);
        SaveChangesButton->hide();
    } else if (count < 2) {
        Tell(count == 0 ? tr("No algorithm selected.") : tr("One algorithm has been selected."),
             tr("Select any two hash algorithms to calculate the hash values."), title);
    } else {
        Tell(tr("More than two algorithms selected."),
             tr("Select a maximum of two hash algorithms to calculate hash values."), title);
    }
}

void ForensicHashSettingsWdgt::HashOnSavingClicked(bool)
{
    ForensicSettingsForm form = ReadForm();
    FollowHashOnSaving(form);
    ShowForm(form);
    SaveSettings();
}

void ForensicHashSettingsWdgt::HashOnScanningClicked(bool)
{
    ForensicSettingsForm form = ReadForm();
    FollowHashOnScanning(form);
    ShowForm(form);
    SaveSettings();
}

void ForensicHashSettingsWdgt::SystemFilesHashClicked(bool) { SaveSettings(); }

void ForensicHashSettingsWdgt::OnDefaultLocationClicked()
{
    SelectPathButton->hide();
    PathLineEdit->clear();
    PathLineEdit->hide();
    SaveSettings();
}

void ForensicHashSettingsWdgt::OnCustomLocationClicked()
{
    SelectPathButton->show();
    PathLineEdit->clear();
    PathLineEdit->show();
    SaveSettings();
}

void ForensicHashSettingsWdgt::OnSelectPathForExportHTML()
{
    const QString chosen = m_askFolder ? m_askFolder(this) : QString();
    if (chosen.isEmpty())
        return;
    PathLineEdit->setText(chosen);
    SaveSettings();
}

void ForensicHashSettingsWdgt::OnTagSave()
{
    const QString title = tr("Category");
    const ForensicSettingsForm form = ReadForm();
    switch (CheckTagNames(form.tags)) {
    case TagNameCheck::Empty:
        Tell(tr("The category text is empty"), tr("Enter a valid category name"), title);
        return;
    case TagNameCheck::TooLong:
        Tell(tr("Category text exceeds 30 characters"), tr("Enter text under 30 characters"), title);
        return;
    case TagNameCheck::Accepted: break;
    }
    OpenedStores stores;
    StoreTagNames(stores.user.get(), form.tags);
    Tell(tr("Category name updated"), tr("Category name has been updated successfully"), title);
}

void ForensicHashSettingsWdgt::OnTagReset()
{
    std::array<QString, kForensicTagCount> names;
    for (int i = 0; i < kForensicTagCount; ++i) {
        names[size_t(i)] = DefaultTagName(i + 1);
        TagLineEdits[size_t(i)]->setText(names[size_t(i)]);
    }
    OpenedStores stores;
    StoreTagNames(stores.user.get(), names);
    Tell(tr("Category name reset"), tr("Category name has been reset successfully"), tr("Category"));
}

bool ForensicHashSettingsWdgt::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && qobject_cast<QCheckBox *>(watched)
        && CheckBoxes().contains(static_cast<QCheckBox *>(watched))) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return QMainWindow::eventFilter(watched, event);
}

void ForensicHashSettingsWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        Retranslate();
        SetDpiGeometry();
    }
    QMainWindow::changeEvent(event);
}

void ForensicHashSettingsWdgt::SetThemePalette()
{
    const bool light = gApp.Theme != ThemeDark && gApp.Theme != ThemeVibrant;
    if (TitleLabel)
        SetWindowTextColor(TitleLabel, light ? QColor(19, 19, 19) : QColor(255, 255, 255));
    const QColor text = light ? QColor(0, 0, 0) : QColor(223, 223, 223);
    QList<QWidget *> widgets;
    for (QLabel *l : m_sectionLabels)
        widgets << l;
    for (QLabel *l : m_descriptions)
        widgets << l;
    for (QLabel *l : TagPixLabels)
        widgets << l;
    widgets << m_selectLabel << TaggingFrame;
    for (QWidget *w : widgets)
        SetWindowTextColor(w, text);
}

void ForensicHashSettingsWdgt::SetThemeSeparators()
{
    const QString folder = ThemePictureFolder();
    const char *const names[5] = {"img_GeneralSep3.png", "img_GeneralSep4.png", "img_GeneralSep5.png",
                                  "img_GeneralSep5.png", "img_GeneralSep5.png"};
    for (int i = 0; i < m_lines.size() && i < 5; ++i)
        m_lines[i]->setPixmap(QPixmap(folder + QLatin1String(names[i])));
}

void ForensicHashSettingsWdgt::SetThemeCheckBoxStyle()
{
    const QString folder = ThemePictureFolder();
    const bool light = gApp.Theme != ThemeDark && gApp.Theme != ThemeVibrant;
    const QString text = light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString checkSheet =
        QStringLiteral("QCheckBox::indicator { width: %1; height: %1;}").arg(SheetPixels(16.0f))
        + QStringLiteral("QCheckBox{background-color: transparent; border: 0px; spacing: 10px; color: %1;}"
                         "QCheckBox::indicator:checked{image: url(%2img_Select.png);}"
                         "QCheckBox::indicator:checked:disabled{image: url(%2img_SelectDisabled.png);}"
                         "QCheckBox::indicator:unchecked{image: url(%2img_Unselect.png);}"
                         "QCheckBox::indicator:unchecked:disabled{image: url(%2img_UnselectDisabled.png);}")
              .arg(text, folder);
    for (QCheckBox *box : CheckBoxes())
        box->setStyleSheet(checkSheet);
    for (QPushButton *button : {SaveChangesButton, SelectPathButton, TagSaveButton, TagResetButton})
        button->setStyleSheet(BackButtonStyle());
    const char *border = gApp.Theme == ThemeVibrant ? "#919191" : gApp.Theme == ThemeDark ? "#6E6E6E" : "#444444";
    const QString editSheet =
        QStringLiteral("QLineEdit{background-color: transparent; border: 1px solid %1; border-radius: 4px; color: %2;}"
                       "QMenu{background-color: #FFFFFF; color: #000000;}"
                       "QMenu::item:disabled{color: #808080;}")
            .arg(QLatin1String(border), text);
    PathLineEdit->setStyleSheet(editSheet);
    for (QLineEdit *edit : TagLineEdits)
        edit->setStyleSheet(editSheet);
    // The RAID page's arrows (whole names composed here, not in the theme
    // folder the bare names of the sources go to).
    QString raid = QStringLiteral(":/images/Raid/") + ThemeSubfolder();
    if (raid.endsWith(QLatin1Char('/')))
        raid.chop(1);
    const QString expandSheet =
        QStringLiteral("QPushButton{border: 0px; background-color: transparent; image: url(%1/img_ShowMore.png);}"
                       "QPushButton:hover{image: url(%1/img_ShowMoreHover.png);}"
                       "QPushButton:pressed{image: url(%1/img_ShowMorePressed.png);}"
                       "QPushButton:checked{image: url(%1/img_ShowLess.png);}")
            .arg(raid);
    for (QPushButton *button : {GenerateHashExpandBtn, SaveHashExpandBtn, TaggingExpandBtn, ReportExpandBtn})
        button->setStyleSheet(expandSheet);
    const QString radioSheet =
        QStringLiteral("QRadioButton{background-color: transparent; spacing: %1; color: %2;}"
                       "QRadioButton::indicator{width: %3; height: %3;}"
                       "QRadioButton::indicator:checked{image: url(%4img_RadioButtonOn.png);}"
                       "QRadioButton::indicator:unchecked, QRadioButton::indicator:indeterminate"
                       "{image: url(%4img_RadioButtonOff.png);}")
            .arg(SheetPixels(10.0f), text, SheetPixels(14.0f), folder);
    DefaultRadioButton->setStyleSheet(radioSheet);
    CustomRadioButton->setStyleSheet(radioSheet);
}
