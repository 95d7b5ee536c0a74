#include "TCineForm.h"

#include "LayoutMetrics.h"
#include "MonitorLayouts.h"
#include "PopupControls.h"
#include "QVLanguage.h"
#include "TFORM_MAIN.h"
#include "TNEWDATAFORM.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "VclControls.h"

#include <QFont>
#include <QLabel>
#include <QToolButton>

#include <functional>

TCineForm* CineForm = nullptr;

namespace {

constexpr int32_t CineFormWidth = 262;
constexpr int32_t CineFormHeight = 150;
constexpr int32_t CineSkinStyle = 490;
constexpr COLORREF CineTrackBarColour = 12955467;
constexpr int32_t CineCaptionText = 30;
constexpr int32_t CineSpeedText = 31;
constexpr int32_t CineBackwardText = 32;
constexpr int32_t CineSmoothText = 33;
constexpr int32_t CineTickCount = 30;

QLabel* cineLabel(const char* name, const QString& text, QWidget* parent, int32_t x, int32_t y)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

TCheckBox* cineCheckBox(const char* name, const QString& text, bool checked, QWidget* parent, int32_t y)
{
    auto* box = new TCheckBox(parent);
    box->setObjectName(name);
    box->setText(text);
    box->setChecked(checked);
    box->setGeometry(10, y, 240, 20);
    return box;
}

QToolButton* cineButton(const char* name, const char* hint, const char* text, QWidget* parent, int32_t x, int32_t y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(hint));
    button->setText(QString::fromUtf8(text));
    button->setAutoRaise(true);
    button->setGeometry(x, y + 8, 32, 26);
    return button;
}

} // namespace

TCineForm::TCineForm(QWidget*, int32_t mode) : TForm(nullptr), SkinMode(mode)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The skin's caption takes the top of the form.
    const int32_t top = SkinMode != 0 ? SkinTitleSize : 0;
    setFixedSize(CineFormWidth, CineFormHeight + top);
    SetCaption("Slide Show");
    QPalette texts = palette();
    texts.setColor(QPalette::WindowText, Qt::white);
    texts.setColor(QPalette::ButtonText, Qt::white);
    setPalette(texts);
    // The skin comes first: the controls take its font.
    TVistaOptik* skin =
        SkinMode != 0 ? new TVistaOptik(this, CineSkinStyle, false, false, false, false, false, 0, 0) : nullptr;

    SpeedButton27 = cineButton("SpeedButton27", "Start", "\xe2\x96\xb6", this, 10, top);
    SpeedButton20 = cineButton("SpeedButton20", "Stop", "\xe2\x96\xa0", this, 46, top);
    NoSpeedWarning = cineLabel("NoSpeedWarning", QString::fromUtf8("Geschwindigkeit unterschritten"), this, 86, top + 14);
    QPalette warning = NoSpeedWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    NoSpeedWarning->setPalette(warning);
    QFont bold = NoSpeedWarning->font();
    bold.setBold(true);
    NoSpeedWarning->setFont(bold);
    NoSpeedWarning->adjustSize();
    NoSpeedWarning->hide();

    Label72 = cineLabel("Label72", QString::fromUtf8("Geschwindigkeit:"), this, 10, top + 42);
    Label6 = cineLabel("Label6", QString::fromUtf8("50 ms"), this, 190, top + 42);
    Speed = new TTrackBar(this);
    Speed->setObjectName("Speed");
    Speed->setOrientation(Qt::Horizontal);
    Speed->setRange(0, 500);
    Speed->SetPosition(50);
    Speed->setGeometry(10, top + 58, 240, 20);
    Speed->setAutoFillBackground(true);
    QPalette bar = Speed->palette();
    bar.setColor(QPalette::Window, ColourOfRef(CineTrackBarColour));
    Speed->setPalette(bar);
    // The tick marks under the bar.
    for (int32_t i = 0; i < CineTickCount; ++i)
        cineLabel("", QString::fromUtf8("\xc2\xa6"), this, 12 + i * 8, top + 76);
    Label75 = cineLabel("Label75", QString::fromUtf8("0ms"), this, 10, top + 88);
    Label76 = cineLabel("Label76", QString::fromUtf8("500ms"), this, 214, top + 88);

    cbRunBackward = cineCheckBox("cbRunBackward", QString::fromUtf8("Am Ende Rückwärts "), false, this, top + 104);
    cbSmooth = cineCheckBox("cbSmooth", QString::fromUtf8("Bilder glätten "), true, this, top + 104);
    cbSmooth->hide();
    cbAutoSpeed = cineCheckBox("cbAutoSpeed", QString::fromUtf8("Geschwindigkeit automatisch"), true, this, top + 124);

    if (skin != nullptr) {
        skin->ThemeColorButton(SpeedButton27);
        skin->ThemeColorButton(SpeedButton20);
    }
    // The numbered texts replace the built-in ones (kept without a text
    // table).
    auto numbered = [](int32_t number, const std::function<void(const QString&)>& apply) {
        const TQVString text = GetUiText(number);
        if (!text.empty())
            apply(QString::fromStdString(text));
    };
    numbered(CineCaptionText, [this](const QString& text) { SetCaption(text.toStdString()); });
    numbered(CineSpeedText, [this](const QString& text) {
        Label72->setText(text);
        Label72->adjustSize();
    });
    numbered(CineBackwardText, [this](const QString& text) { cbRunBackward->setText(text); });
    numbered(CineSmoothText, [this](const QString& text) { cbSmooth->setText(text); });

    connect(SpeedButton27, &QToolButton::clicked, this, [this] { SpeedButton27Click(); });
    connect(SpeedButton20, &QToolButton::clicked, this, [this] { SpeedButton20Click(); });
    Speed->OnChange = [this] { SpeedChange(Speed->Position()); };
    OnShow = [this] { FormShow(); };
    m_handle = RegisterToolFormWindow(this, "TCineForm", nullptr);
}

TCineForm::~TCineForm()
{
    ForgetToolFormWindow(this);
    if (CineForm == this)
        CineForm = nullptr;
}

TFORM_MAIN* TCineForm::shownSelectedViewport() const
{
    if (NEWDATAFORM == nullptr)
        return nullptr;
    TFORM_MAIN* viewer = NEWDATAFORM->GetActiveViewport();
    return viewer != nullptr && ViewerVisible(viewer) ? viewer : nullptr;
}

void TCineForm::SpeedButton27Click()
{
    TFORM_MAIN* viewer = shownSelectedViewport();
    if (viewer == nullptr)
        return;
    NoSpeedWarning->hide();
    StartStopCine(viewer);
}

void TCineForm::SpeedButton20Click()
{
    if (TFORM_MAIN* viewer = shownSelectedViewport())
        viewer->CineRunning = false;
}

void TCineForm::SpeedChanging(int32_t position)
{
    Label6->setText(QString::number(position + 1) + QString::fromUtf8(" ms"));
    Label6->adjustSize();
    if (TFORM_MAIN* viewer = shownSelectedViewport())
        viewer->CineInterval = position + 1;
}

void TCineForm::SpeedChange(int32_t position)
{
    SpeedChanging(position);
}

void TCineForm::takeRateOf(TFORM_MAIN* viewer)
{
    // The bar keeps the position within its range.
    Speed->SetPosition(viewer->GetCineRate() - 1);
    SpeedChange(Speed->Position());
}

void TCineForm::FormShow()
{
    TFORM_MAIN* viewer = shownSelectedViewport();
    if (viewer != nullptr && cbAutoSpeed->isChecked())
        takeRateOf(viewer);
}

void TCineForm::StartStopCine(TFORM_MAIN* viewer)
{
    if (viewer == nullptr)
        return;
    try {
        if (cbAutoSpeed->isChecked())
            takeRateOf(viewer);
        if (viewer->CineImageFrameCount() > 1)
            viewer->StartCineFrames(this);
        else
            viewer->StartCineImages(this);
    } catch (...) {
        // A playback that cannot start leaves the window as it was.
    }
}
