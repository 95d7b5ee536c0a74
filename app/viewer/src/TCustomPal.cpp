/*
 * Edits the palette and highlight settings of the active viewport from a small popup. Changes flow
 * from the controls through editableViewport into the viewer's fields, followed by a repaint.
 * ShowViewerPaletteOnForm carries a viewer's settings the other way, and the shared Loading flag
 * keeps the controls it sets from writing back meanwhile.
 */
#include "TCustomPal.h"

#include "FloatingWindows.h"
#include "MonitorLayouts.h"
#include "PopupControls.h"
#include "TFORM_MAIN.h"
#include "ToolFormWindow.h"
#include "VclControls.h"
#include "ViewerControllerCalls.h"

#include <QSlider>

TCustomPal* CustomPal = nullptr;

namespace {

constexpr int32_t PaletteFormWidth = 319;
constexpr int32_t PaletteFormHeight = 358;
// As a COLORREF this is red 28, green 55, blue 55, the same value the caption bar's gradient
// starts from.
constexpr COLORREF PopupBackground = 3618588;

QLabel* paletteText(const char* text, QWidget* parent, int32_t x, int32_t y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QSlider* paletteSlider(QWidget* parent, int32_t maximum, int32_t position, int32_t y)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    // The range has to be set before the value: a new QSlider ends at 99 and would cut the
    // position slider's start value of 100 down to 99.
    slider->setRange(0, maximum);
    slider->setValue(position);
    slider->setGeometry(90, y, 210, 22);
    return slider;
}

} // namespace

TCustomPal::TCustomPal(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(PaletteFormWidth, PaletteFormHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColourOfRef(PopupBackground));
    setPalette(palette);
    SetCaption("Palette definieren");

    zBlendPaint1 = new PopupCaptionBar(this);
    zBlendPaint1->setObjectName("zBlendPaint1");
    zBlendPaint1->setGeometry(0, 0, PaletteFormWidth, 24);
    Label6 = MakeCaptionLabel("Palette definieren", zBlendPaint1, 12, 5);
    Label6->setObjectName("Label6");
    Label7 = MakeCaptionLabel("X", zBlendPaint1, PaletteFormWidth - 20, 5);
    Label7->setObjectName("Label7");
    zBlendPaint1->OnMouseDown = [this](QPoint at) { zBlendPaint1MouseDown(at); };
    // The label lies on top of the bar and takes the presses that land on it, so it needs the drag
    // handler too; otherwise the popup could not be moved by its title.
    Label6->OnMouseDown = [this](QPoint at) { zBlendPaint1MouseDown(at); };
    Label7->OnClick = [this] { Label7Click(); };

    cbCustomPal = new TCheckBox(this);
    cbCustomPal->setObjectName("cbCustomPal");
    cbCustomPal->setText(QString::fromUtf8("Benutzerdefinierte Palette anwenden"));
    cbCustomPal->setGeometry(12, 36, 295, 22);

    const char* boxTexts[] = {"Palette Start:", "Palette Mitte:", "Palette Ende:"};
    // Holds the addresses of the members, so the loop can store each new box in its own field. The
    // rows lie 32 pixels apart, at y 70, 102 and 134.
    TzcColorComboBox** boxes[] = {&zcColorComboBox1, &zcColorComboBox2, &zcColorComboBox3};
    // COLORREF values for start, middle and end: black, then red 255, green 235, blue 205, then
    // white.
    const COLORREF initial[] = {0, 13495295, 16777215};
    for (int i = 0; i < 3; ++i) {
        const int32_t y = 70 + i * 32;
        paletteText(boxTexts[i], this, 12, y + 3);
        auto* box = new TzcColorComboBox(this);
        box->setObjectName(QString("zcColorComboBox%1").arg(i + 1));
        box->setGeometry(120, y, 185, 22);
        box->SetSelected(initial[i]);
        *boxes[i] = box;
    }

    cbShowMark = new TCheckBox(this);
    cbShowMark->setObjectName("cbShowMark");
    cbShowMark->setText(QString::fromUtf8("Markierung einzeichnen"));
    cbShowMark->setGeometry(12, 172, 295, 22);
    paletteText("Markierung:", this, 12, 207);
    zcColorComboBox4 = new TzcColorComboBox(this);
    zcColorComboBox4->setObjectName("zcColorComboBox4");
    zcColorComboBox4->setGeometry(120, 204, 185, 22);
    // 255 fills only the lowest byte of the COLORREF, which is pure red.
    zcColorComboBox4->SetSelected(255);

    paletteText("Weite:", this, 12, 245);
    colWidth = paletteSlider(this, 150, 12, 242);
    colWidth->setObjectName("colWidth");
    paletteText("0px", this, 90, 266);
    paletteText("150px", this, 270, 266);
    paletteText("Position:", this, 12, 297);
    colPos = paletteSlider(this, 230, 100, 294);
    colPos->setObjectName("colPos");
    paletteText("0px", this, 90, 318);
    paletteText("250px", this, 270, 318);

    // The handlers are attached after the start values are set, so building the form writes
    // nothing into a viewer.
    cbCustomPal->OnClick = [this] { cbCustomPalClick(); };
    cbShowMark->OnClick = [this] { cbCustomPalClick(); };
    for (TzcColorComboBox* box : {zcColorComboBox1, zcColorComboBox2, zcColorComboBox3, zcColorComboBox4})
        box->OnChange = [this] { cbCustomPalClick(); };
    connect(colWidth, &QSlider::valueChanged, this, [this](int) { colWidthChange(); });
    connect(colPos, &QSlider::valueChanged, this, [this](int) { colPosChange(); });

    OnShow = [this] { FormShow(); };
    m_handle = RegisterToolFormWindow(this, "TCustomPal", nullptr);
}

void TCustomPal::FormShow()
{
    // The mask is cut on the first show only; the form's size is fixed, so it still fits on later
    // ones.
    if (ShownOnce)
        return;
    ShownOnce = true;
    setMask(RoundedTopRegion(width(), height()));
}

void TCustomPal::zBlendPaint1MouseDown(QPoint globalPosition)
{
    RunCaptionDrag(this, globalPosition);
}

void TCustomPal::Label7Click()
{
    Close();
}

// The gate for the change handlers: null while the form is being filled, and when there is no
// active viewport or it is hidden. The handlers then drop the change, and the control keeps its
// new state.
TFORM_MAIN* TCustomPal::editableViewport() const
{
    if (Loading)
        return nullptr;
    TFORM_MAIN* viewer = ControllerActiveViewport();
    return viewer != nullptr && viewer->isVisible() ? viewer : nullptr;
}

// Serves both check boxes and all four colour boxes, so it stores the whole form and need not know
// which control changed.
void TCustomPal::cbCustomPalClick()
{
    TFORM_MAIN* viewer = editableViewport();
    if (viewer == nullptr)
        return;
    // The two flags are opposites: a ticked box means the palette does not come from the bitmap.
    viewer->PaletteFromBitmap = !cbCustomPal->Checked();
    viewer->PaletteHighlightOn = cbShowMark->Checked();
    viewer->PaletteColor1 = zcColorComboBox1->Selected();
    viewer->PaletteColor2 = zcColorComboBox2->Selected();
    viewer->PaletteColor3 = zcColorComboBox3->Selected();
    viewer->HighlightColor = zcColorComboBox4->Selected();
    viewer->HighlightStart = static_cast<uint32_t>(colPos->value());
    viewer->HighlightLength = static_cast<uint32_t>(colWidth->value());
    // The new values must be stored before this point, so that the repaint works with them. The
    // slider handlers keep the same order.
    viewer->FreePaintDC();
    viewer->RepaintTiles(0, true);
}

// Stores the start alone and leaves the viewer's other settings as they are. A slider tracks by
// default, so this runs for every step of a drag and the picture follows it.
void TCustomPal::colPosChange()
{
    TFORM_MAIN* viewer = editableViewport();
    if (viewer == nullptr)
        return;
    viewer->HighlightStart = static_cast<uint32_t>(colPos->value());
    viewer->FreePaintDC();
    viewer->RepaintTiles(0, true);
}

void TCustomPal::colWidthChange()
{
    TFORM_MAIN* viewer = editableViewport();
    if (viewer == nullptr)
        return;
    viewer->HighlightLength = static_cast<uint32_t>(colWidth->value());
    viewer->FreePaintDC();
    viewer->RepaintTiles(0, true);
}

void ShowViewerPaletteOnForm(TFORM_MAIN* viewer)
{
    TCustomPal* form = CustomPal;
    if (form == nullptr || viewer == nullptr)
        return;
    // setValue emits valueChanged at once, and its handler writes into the active viewport, which
    // need not be this viewer. Without the flag, loading could overwrite that viewport's highlight
    // and repaint it for each slider.
    form->Loading = true;
    form->cbCustomPal->SetChecked(!viewer->PaletteFromBitmap);
    form->cbShowMark->SetChecked(viewer->PaletteHighlightOn);
    form->zcColorComboBox1->SetSelected(viewer->PaletteColor1);
    form->zcColorComboBox2->SetSelected(viewer->PaletteColor2);
    form->zcColorComboBox3->SetSelected(viewer->PaletteColor3);
    form->zcColorComboBox4->SetSelected(viewer->HighlightColor);
    form->colWidth->setValue(static_cast<int>(viewer->HighlightLength));
    // The slider limits what it is given to its range: a start of 240 shows as 230, while the
    // viewer's own value stays 240 during loading.
    form->colPos->setValue(static_cast<int>(viewer->HighlightStart));
    form->Loading = false;
}
