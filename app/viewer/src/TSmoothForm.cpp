/*
 * Builds the smoothing popup and applies its threshold. The constructor makes the widgets and
 * wires their events: presses on the caption bar or the texts end in captionDrag, while the X and
 * "Abbrechen" only close. "Speichern" parses the edit text with LeadingDecimal, stores the result
 * in SmoothingThreshold and repaints the visible viewers before closing. The viewer table is held
 * by reference and read at click time, so it must outlive the form.
 */
#include "TSmoothForm.h"

#include "ControllerGlobals.h"
#include "DropShadow.h"
#include "FloatingWindows.h"
#include "PopupControls.h"
#include "TFORM_MAIN.h"
#include "TzColorBtn.h"
#include "VclControls.h"

#include <charconv>
#include <cmath>

TSmoothForm* SmoothForm = nullptr;
float SmoothingThreshold = 0.0f;

namespace {

constexpr int32_t SmoothFormWidth = 278;
constexpr int32_t SmoothFormHeight = 143;
constexpr COLORREF SmoothBackground = 3618588;
constexpr int32_t DraggingAlpha = 100;
constexpr int32_t OpaqueAlpha = 255;

} // namespace

float LeadingDecimal(const TQVString& text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand: " +12.5%" is parsed from the 1 and gives 12.5.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    float value = 0.0f;
    const char* first = text.data() + start;
    // Parsing stops at the first character that does not fit and does not depend on the locale:
    // "2,5" gives 2. The fixed format takes no exponent, so "1e3" gives 1.
    const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::fixed);
    // An empty or non-numeric text and a number too large for a float report an error. "inf" and
    // "nan" parse without one, hence the finite test.
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0.0f;
    return value;
}

TSmoothForm::TSmoothForm(QWidget*, const ViewerTable& viewers) : TForm(nullptr), m_viewers(viewers)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(SmoothFormWidth, SmoothFormHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColourOfRef(SmoothBackground));
    setPalette(palette);
    SetCaption("Smooth");

    CaptionBar = new PopupCaptionBar(this);
    CaptionBar->setGeometry(0, 0, SmoothFormWidth, 24);
    Label6 = MakeCaptionLabel("Smooth", CaptionBar, 12, 5);
    Label6->setObjectName("Label6");
    Label7 = MakeCaptionLabel("X", CaptionBar, SmoothFormWidth - 20, 5);
    Label7->setObjectName("Label7");
    CaptionBar->OnMouseDown = [this](QPoint at) { Label6MouseDown(at); };
    Label6->OnMouseDown = [this](QPoint at) { Label6MouseDown(at); };
    Label7->OnClick = [this] { Label7Click(); };

    Label72 = new PopupLabel("Bilder glätten wenn Zoom-Faktor größer als:", this);
    Label72->setObjectName("Label72");
    Label72->setGeometry(12, 36, 260, 18);
    edSmoothFak = new TEdit(this);
    edSmoothFak->setObjectName("edSmoothFak");
    edSmoothFak->setGeometry(12, 62, 60, 22);
    edSmoothFak->SetText("200");
    Label75 = new PopupLabel("%", this);
    Label75->setObjectName("Label75");
    Label75->setGeometry(78, 64, 20, 18);
    for (QLabel* label : {static_cast<QLabel*>(Label72), static_cast<QLabel*>(Label75)}) {
        QPalette textPalette = label->palette();
        textPalette.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(textPalette);
    }
    Label72->OnMouseDown = [this](QPoint at) { z3DLabel4MouseDown(at); };
    Label75->OnMouseDown = [this](QPoint at) { z3DLabel4MouseDown(at); };

    zColorBtn1 = new TzColorBtn(this);
    zColorBtn1->setObjectName("zColorBtn1");
    zColorBtn1->SetCaption("Abbrechen");
    zColorBtn1->setGeometry(70, 104, 96, 26);
    zColorBtn1->OnClick = [this] { zColorBtn1Click(); };
    zColorBtn19 = new TzColorBtn(this);
    zColorBtn19->setObjectName("zColorBtn19");
    zColorBtn19->SetCaption("Speichern");
    zColorBtn19->setGeometry(172, 104, 96, 26);
    zColorBtn19->OnClick = [this] { zColorBtn19Click(); };

    m_handle = RegisterFloatingWindow(this, "TSmoothForm");
    // Needs the handle from the registration above, so the order of these two calls matters.
    SetDropShadowAndAlpha(m_handle, OpaqueAlpha);
    setMask(RoundedTopRegion(width(), height()));
}

// Shared by every drag handler. The window is set to alpha 100 of 255 before the drag and back to
// 255 once RunCaptionDrag returns, then raised above its siblings.
void TSmoothForm::captionDrag(QPoint globalPosition)
{
    SetDropShadowAndAlpha(m_handle, DraggingAlpha);
    RunCaptionDrag(this, globalPosition);
    SetDropShadowAndAlpha(m_handle, OpaqueAlpha);
    raise();
}

void TSmoothForm::z3DLabel4MouseDown(QPoint globalPosition)
{
    captionDrag(globalPosition);
}

void TSmoothForm::Label6MouseDown(QPoint globalPosition)
{
    captionDrag(globalPosition);
}

void TSmoothForm::zColorBtn1Click()
{
    Close();
}

void TSmoothForm::Label7Click()
{
    Close();
}

void TSmoothForm::zColorBtn19Click()
{
    // A text without a leading number stores 0, and the popup still repaints the viewers and
    // closes; the preset "200" stores 200.
    SmoothingThreshold = LeadingDecimal(edSmoothFak->Text());
    for (const auto& monitor : m_viewers) {
        for (TFORM_MAIN* viewer : monitor) {
            // Table entries may be null. Hidden viewers are passed over and keep their Smooth flag
            // as it was.
            if (viewer == nullptr || !viewer->isVisible())
                continue;
            // Set before the repaint, so that the repaint already runs with smoothing on.
            viewer->Smooth = true;
            viewer->RepaintTiles(0, true);
        }
    }
    Close();
}
