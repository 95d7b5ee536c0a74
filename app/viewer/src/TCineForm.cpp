#include "TCineForm.h"

#include "EscapeAction.h"
#include "LayoutMetrics.h"
#include "MonitorLayouts.h"
#include "PopupControls.h"
#include "QVLanguage.h"
#include "TFORM_MAIN.h"
#include "TVistaOptik.h"
#include "ToolFormWindow.h"
#include "VclControls.h"
#include "ViewerControllerCalls.h"

#include <QFont>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <functional>

TCineForm* CineForm = nullptr;

namespace {

constexpr int32_t CineFormWidth = 262;
constexpr int32_t CineFormHeight = 150;
// Room between the controls and the form's sides.
constexpr int32_t CineMargin = 10;
constexpr int32_t CineSkinStyle = 490;
constexpr COLORREF CineTrackBarColour = 12955467;
constexpr int32_t CineCaptionText = 30;
constexpr int32_t CineSpeedText = 31;
constexpr int32_t CineBackwardText = 32;
constexpr int32_t CineSmoothText = 33;
constexpr int32_t CineTickCount = 30;

QLabel* cineLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

TCheckBox* cineCheckBox(const char* name, const QString& text, bool checked, QWidget* parent)
{
    auto* box = new TCheckBox(parent);
    box->setObjectName(name);
    box->setText(text);
    box->setChecked(checked);
    return box;
}

QToolButton* cineButton(const char* name, const char* hint, const char* text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(QString::fromUtf8(hint));
    button->setText(QString::fromUtf8(text));
    button->setAutoRaise(true);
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

    SpeedButton27 = cineButton("SpeedButton27", "Start", "\xe2\x96\xb6", this);
    SpeedButton20 = cineButton("SpeedButton20", "Stop", "\xe2\x96\xa0", this);
    NoSpeedWarning = cineLabel("NoSpeedWarning", QString::fromUtf8("Geschwindigkeit unterschritten"), this);
    QPalette warning = NoSpeedWarning->palette();
    warning.setColor(QPalette::WindowText, Qt::red);
    NoSpeedWarning->setPalette(warning);
    QFont bold = NoSpeedWarning->font();
    bold.setBold(true);
    NoSpeedWarning->setFont(bold);
    NoSpeedWarning->hide();

    Label72 = cineLabel("Label72", QString::fromUtf8("Geschwindigkeit:"), this);
    Label6 = cineLabel("Label6", QString::fromUtf8("50 ms"), this);
    Label6->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Speed = new TTrackBar(this);
    Speed->setObjectName("Speed");
    Speed->setOrientation(Qt::Horizontal);
    Speed->setRange(0, 500);
    Speed->SetPosition(50);
    Speed->setAutoFillBackground(true);
    QPalette bar = Speed->palette();
    bar.setColor(QPalette::Window, ColourOfRef(CineTrackBarColour));
    Speed->setPalette(bar);
    // The tick marks under the bar.
    for (int32_t i = 0; i < CineTickCount; ++i)
        m_ticks.push_back(cineLabel("", QString::fromUtf8("\xc2\xa6"), this));
    Label75 = cineLabel("Label75", QString::fromUtf8("0ms"), this);
    Label76 = cineLabel("Label76", QString::fromUtf8("500ms"), this);

    cbRunBackward = cineCheckBox("cbRunBackward", QString::fromUtf8("Am Ende Rückwärts "), false, this);
    cbSmooth = cineCheckBox("cbSmooth", QString::fromUtf8("Bilder glätten "), true, this);
    cbSmooth->hide();
    cbAutoSpeed = cineCheckBox("cbAutoSpeed", QString::fromUtf8("Geschwindigkeit automatisch"), true, this);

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
    numbered(CineSpeedText, [this](const QString& text) { Label72->setText(text); });
    numbered(CineBackwardText, [this](const QString& text) { cbRunBackward->setText(text); });
    numbered(CineSmoothText, [this](const QString& text) { cbSmooth->setText(text); });
    setFixedSize(layOutControls());

    connect(SpeedButton27, &QToolButton::clicked, this, [this] { SpeedButton27Click(); });
    connect(SpeedButton20, &QToolButton::clicked, this, [this] { SpeedButton20Click(); });
    Speed->OnChange = [this] { SpeedMovedByHand(); };
    // The skin keeps the handlers it found and runs them from its own: the
    // form's come after the skin's, which shapes the window to its size.
    const auto skinShow = OnShow;
    OnShow = [this, skinShow] {
        if (skinShow)
            skinShow();
        FormShow();
    };
    const auto skinResize = OnResize;
    OnResize = [this, skinResize] {
        if (skinResize)
            skinResize();
        keepRightSideInside();
    };
    SetEscapeAction(this, [this] { Close(); });
    m_handle = RegisterToolFormWindow(this, "TCineForm", nullptr);
}

QSize TCineForm::layOutControls()
{
    // The rows follow the height of the form's font and the form widens to
    // its longest text: the skin's font is larger than the one the form was
    // first drawn for, and no text may be cut or covered.
    constexpr int32_t margin = CineMargin;
    constexpr int32_t barHeight = 20;
    const QFontMetrics metrics(font());
    const int32_t line = metrics.height();
    const int32_t top = SkinMode != 0 ? SkinTitleSize : 0;
    const int32_t speedWidth = metrics.horizontalAdvance(QString::fromUtf8("501 ms")) + 2;
    NoSpeedWarning->adjustSize();
    const int32_t warningLeft = 86;
    int32_t width = CineFormWidth;
    width = std::max(width, warningLeft + NoSpeedWarning->width() + margin);
    width = std::max(width, 2 * margin + Label72->sizeHint().width() + 8 + speedWidth);
    for (TCheckBox* box : {cbRunBackward, cbSmooth, cbAutoSpeed})
        width = std::max(width, 2 * margin + box->sizeHint().width());
    const int32_t inner = width - 2 * margin;

    int32_t y = top + 8;
    const int32_t buttonHeight = std::max(26, line + 4);
    SpeedButton27->setGeometry(margin, y, 32, buttonHeight);
    SpeedButton20->setGeometry(margin + 36, y, 32, buttonHeight);
    NoSpeedWarning->move(warningLeft, y + (buttonHeight - NoSpeedWarning->height()) / 2);
    y += buttonHeight + 6;

    Label72->adjustSize();
    Label72->move(margin, y);
    Label6->setGeometry(width - margin - speedWidth, y, speedWidth, line);
    y += line + 2;

    Speed->setGeometry(margin, y, inner, barHeight);
    y += barHeight;
    // The tick marks spread evenly under the bar.
    int32_t tickHeight = line;
    for (size_t i = 0; i < m_ticks.size(); ++i) {
        QLabel* tick = m_ticks[i];
        tick->adjustSize();
        tickHeight = std::max(tickHeight, tick->height());
        const int32_t span = inner - 4 - tick->width();
        const int32_t count = static_cast<int32_t>(m_ticks.size());
        tick->move(margin + 2 + (count > 1 ? span * static_cast<int32_t>(i) / (count - 1) : 0), y);
    }
    y += tickHeight;

    Label75->adjustSize();
    Label75->move(margin, y);
    Label76->adjustSize();
    Label76->move(width - margin - Label76->width(), y);
    y += line + 4;

    const int32_t boxHeight = std::max(20, line + 2);
    cbRunBackward->setGeometry(margin, y, inner, boxHeight);
    cbSmooth->setGeometry(margin, y, inner, boxHeight);
    y += boxHeight + 2;
    cbAutoSpeed->setGeometry(margin, y, inner, boxHeight);
    y += boxHeight + 8;
    m_needed = QSize(width, std::max(y, CineFormHeight + top));
    return m_needed;
}

void TCineForm::keepRightSideInside()
{
    // A page narrower than the form's own layout (the side panel's) would
    // cut the texts and the bar laid out against the form's right side:
    // they stay against the page's right side instead.
    const int32_t right = width() - CineMargin;
    std::vector<QLabel*> texts = m_ticks;
    texts.push_back(Label6);
    texts.push_back(Label76);
    for (QLabel* label : texts)
        if (label->geometry().right() >= right)
            label->move(right - label->width(), label->y());
    if (Speed->geometry().right() >= right)
        Speed->resize(std::max(0, right - Speed->x()), Speed->height());
}

void TCineForm::FitToFont()
{
    layOutControls();
    // A window takes the size its rows need; on a page the form is as wide
    // as they need until the page gives it its size.
    if (isWindow())
        setFixedSize(m_needed);
    else
        resize(std::max(width(), m_needed.width()), height());
    keepRightSideInside();
}

void TCineForm::hideEvent(QHideEvent* event)
{
    TForm::hideEvent(event);
    // The window system's own hide (the desktop minimised) closes nothing;
    // a form on a page goes with its page.
    if (isWindow() && !event->spontaneous())
        TFORM_MAIN::StopCineOfForm(this);
}

TCineForm::~TCineForm()
{
    ForgetToolFormWindow(this);
    if (CineForm == this)
        CineForm = nullptr;
}

TFORM_MAIN* TCineForm::shownSelectedViewport() const
{
    TFORM_MAIN* viewer = ControllerActiveViewport();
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
    if (TFORM_MAIN* viewer = shownSelectedViewport())
        viewer->CineInterval = position + 1;
}

void TCineForm::SpeedChange(int32_t position)
{
    SpeedChanging(position);
}

void TCineForm::SpeedMovedByHand()
{
    // A speed set by hand is the one to play at: the automatic speed would
    // put the images' own back at Start.
    cbAutoSpeed->setChecked(false);
    SpeedChange(Speed->Position());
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
