/*
 * Builds the two groups of layout buttons from two constant tables and passes clicks on to the
 * controller. Each table row ties a button and its selected twin to their member fields, click
 * handler, position and layout code; creating, finding and marking buttons all go through these
 * rows. A click runs the row's handler, which sends a fixed code to a UiController callback and
 * leaves the marks alone. The marks change only through ShowMonitorLayout and ShowTileLayout,
 * which show the twin lying over the matching button.
 */
#include "TVPControls.h"

#include "GlyphResources.h"
#include "QVLanguage.h"
#include "UiControllerCalls.h"

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QToolButton>

#include <string>

namespace {

constexpr int32_t LayoutControlsWidth = 300;
constexpr int32_t LayoutControlsHeight = 332;
constexpr int32_t LayoutButtonSize = 45;
constexpr int32_t ViewportsHeadingText = 3;
constexpr int32_t TilesHeadingText = 4;

// One layout button with its selected twin.
struct LayoutButtonSpec
{
    const char* Name;
    const char* TwinName;
    // Pointers to members let one constant table serve every instance: form->*spec.Button selects
    // the field in that particular form.
    QToolButton* TVPControls::*Button;
    QToolButton* TVPControls::*Twin;
    // Shared by the button and its twin.
    void (TVPControls::*Click)();
    int32_t X;
    int32_t Y;
    // Selects the pictures and the mark, while the number sent to the controller is written in the
    // handler. The two must agree for each row.
    int32_t Code;
};

// Codes must be unique within a table because specOf returns the first match. The same code may
// appear in both tables, where it stands for different layouts. Codes 4 and 5 have no button here.
const std::array<LayoutButtonSpec, 8> MonitorButtonSpecs = {{
    {"BUTTON_1", "BUTTON_1_sel", &TVPControls::BUTTON_1, &TVPControls::BUTTON_1_sel, &TVPControls::BUTTON_1_selClick,
     21, 50, 0},
    {"BUTTON_1X1", "BUTTON_1X1_sel", &TVPControls::BUTTON_1X1, &TVPControls::BUTTON_1X1_sel,
     &TVPControls::BUTTON_1X1_selClick, 92, 50, 1},
    {"BUTTON_1X1U", "BUTTON_1X1U_sel", &TVPControls::BUTTON_1X1U, &TVPControls::BUTTON_1X1U_sel,
     &TVPControls::BUTTON_1X1U_selClick, 162, 49, 2},
    {"BUTTON_2X2", "BUTTON_2X2_sel", &TVPControls::BUTTON_2X2, &TVPControls::BUTTON_2X2_sel,
     &TVPControls::BUTTON_2X2_selClick, 231, 50, 3},
    {"BUTTON_3X2", "BUTTON_3X2sel", &TVPControls::BUTTON_3X2, &TVPControls::BUTTON_3X2sel,
     &TVPControls::BUTTON_3X2Click, 21, 106, 6},
    {"BUTTON_2X3", "BUTTON_2X3sel", &TVPControls::BUTTON_2X3, &TVPControls::BUTTON_2X3sel,
     &TVPControls::BUTTON_2X3Click, 92, 106, 7},
    {"BUTTON_3X3", "BUTTON_3X3sel", &TVPControls::BUTTON_3X3, &TVPControls::BUTTON_3X3sel,
     &TVPControls::BUTTON_3X3Click, 162, 106, 8},
    {"BUTTON_4X2", "BUTTON_4X2sel", &TVPControls::BUTTON_4X2, &TVPControls::BUTTON_4X2sel,
     &TVPControls::BUTTON_4X2Click, 232, 106, 9},
}};

// The twin's number is the button's plus 8, and the handlers carry the twin's number. The codes
// skip 4 but include 5, unlike the monitor table.
const std::array<LayoutButtonSpec, 8> TileButtonSpecs = {{
    {"SpeedButton1", "SpeedButton9", &TVPControls::SpeedButton1, &TVPControls::SpeedButton9,
     &TVPControls::SpeedButton9Click, 21, 210, 1},
    {"SpeedButton2", "SpeedButton10", &TVPControls::SpeedButton2, &TVPControls::SpeedButton10,
     &TVPControls::SpeedButton10Click, 92, 210, 2},
    {"SpeedButton3", "SpeedButton11", &TVPControls::SpeedButton3, &TVPControls::SpeedButton11,
     &TVPControls::SpeedButton11Click, 162, 210, 3},
    {"SpeedButton4", "SpeedButton12", &TVPControls::SpeedButton4, &TVPControls::SpeedButton12,
     &TVPControls::SpeedButton12Click, 232, 210, 5},
    {"SpeedButton5", "SpeedButton13", &TVPControls::SpeedButton5, &TVPControls::SpeedButton13,
     &TVPControls::SpeedButton13Click, 21, 266, 6},
    {"SpeedButton6", "SpeedButton14", &TVPControls::SpeedButton6, &TVPControls::SpeedButton14,
     &TVPControls::SpeedButton14Click, 92, 266, 7},
    {"SpeedButton7", "SpeedButton15", &TVPControls::SpeedButton7, &TVPControls::SpeedButton15,
     &TVPControls::SpeedButton15Click, 162, 266, 8},
    {"SpeedButton8", "SpeedButton16", &TVPControls::SpeedButton8, &TVPControls::SpeedButton16,
     &TVPControls::SpeedButton16Click, 232, 266, 9},
}};

// A flat 45 x 45 button showing the named picture.
QToolButton* layoutButton(QWidget* parent, const char* name, const std::string& picture, int32_t x, int32_t y)
{
    // The parent owns the button, so nothing here has to delete it.
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    // A click must not take the keyboard focus away from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setGeometry(x, y, LayoutButtonSize, LayoutButtonSize);
    const QImage glyph = LoadNamedPicture(picture.c_str());
    // Without a picture the button stays blank but still works. The icon size is set to the
    // picture's own size, as Qt would otherwise scale a larger picture down to its default icon
    // size.
    if (!glyph.isNull()) {
        button->setIcon(QIcon(QPixmap::fromImage(glyph)));
        button->setIconSize(glyph.size());
    }
    return button;
}

// The label is sized last, because adjustSize depends on the final text and font.
QLabel* groupHeading(QWidget* parent, const char* name, const char* design, int32_t number, int32_t y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    const TQVString text = GetUiText(number);
    // Without a text table the design caption stays.
    label->setText(text.empty() ? QString::fromLatin1(design) : QString::fromStdString(text));
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(true);
    label->setFont(font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->move(19, y);
    label->adjustSize();
    return label;
}

void makeGroup(TVPControls* form, const std::array<LayoutButtonSpec, 8>& specs, const char* picturePrefix)
{
    for (const LayoutButtonSpec& spec : specs) {
        // Code 6 with the prefix "LayoutMonitor" gives "LayoutMonitor6" for the button and
        // "LayoutMonitor6Sel" for the twin.
        const std::string picture = picturePrefix + std::to_string(spec.Code);
        QToolButton* button = layoutButton(form, spec.Name, picture, spec.X, spec.Y);
        QToolButton* twin = layoutButton(form, spec.TwinName, picture + "Sel", spec.X, spec.Y);
        // Hidden explicitly, since Qt would otherwise show it together with the form.
        twin->hide();
        form->*spec.Button = button;
        form->*spec.Twin = twin;
        const auto click = spec.Click;
        // The form is the connection's context object, so the connection ends with the form. The
        // twin is connected as well because it covers its button once marked; clicking the
        // selected layout therefore sends its code again.
        QObject::connect(button, &QToolButton::clicked, form, [form, click] { (form->*click)(); });
        QObject::connect(twin, &QToolButton::clicked, form, [form, click] { (form->*click)(); });
    }
}

// The result points into the constant table, so it stays valid and markTwin can compare rows by
// address.
const LayoutButtonSpec* specOf(const std::array<LayoutButtonSpec, 8>& specs, int32_t code)
{
    for (const LayoutButtonSpec& spec : specs)
        if (spec.Code == code)
            return &spec;
    return nullptr;
}

// Shows the twin of the code alone, in front; false when the code has no
// button (nothing changed).
bool markTwin(TVPControls* form, const std::array<LayoutButtonSpec, 8>& specs, int32_t code)
{
    // Looked up before anything is hidden, so an unknown code leaves the current mark in place.
    const LayoutButtonSpec* chosen = specOf(specs, code);
    if (chosen == nullptr)
        return false;
    for (const LayoutButtonSpec& spec : specs)
        if (&spec != chosen)
            (form->*spec.Twin)->hide();
    // The plain button stays visible underneath. The twin has the same rectangle, so it must be in
    // front to be seen and to receive the clicks.
    QToolButton* twin = form->*chosen->Twin;
    twin->show();
    twin->raise();
    return true;
}

} // namespace

// With an owner the form is an ordinary child widget embedded in it; only without one does it
// become a frameless window.
TVPControls::TVPControls(QWidget* owner) : TForm(owner)
{
    if (owner == nullptr)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetCaption("TVPControls");
    resize(LayoutControlsWidth, LayoutControlsHeight);
    // A child widget does not fill its background by default, so the palette colour below would
    // not show without this.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(28, 55, 55));
    setPalette(colours);

    Label1 = groupHeading(this, "Label1", "Viewports", ViewportsHeadingText, 18);
    Label2 = groupHeading(this, "Label2", "Orientierung", TilesHeadingText, 178);
    // Runs once per group and fills all the button fields, which are null until then.
    makeGroup(this, MonitorButtonSpecs, "LayoutMonitor");
    makeGroup(this, TileButtonSpecs, "LayoutTile");
}

// A separate list that has to be kept in step with the rows of MonitorButtonSpecs, in content and
// order.
const std::array<int32_t, 8>& TVPControls::MonitorLayoutCodes()
{
    static const std::array<int32_t, 8> codes = {0, 1, 2, 3, 6, 7, 8, 9};
    return codes;
}

// Must likewise match TileButtonSpecs row by row.
const std::array<int32_t, 8>& TVPControls::TileLayoutCodes()
{
    static const std::array<int32_t, 8> codes = {1, 2, 3, 5, 6, 7, 8, 9};
    return codes;
}

// Tag is read at the time of the click, so whoever places the form on a page can set it after
// construction. Without a callback the click does nothing.
void TVPControls::monitorButtonClick(int32_t code)
{
    if (UiController.SetMonitorLayout)
        UiController.SetMonitorLayout(static_cast<int32_t>(Tag), code);
}

// Tag plays no part here; the controller gets only the code and applies it to the active viewport.
void TVPControls::tileButtonClick(int32_t code)
{
    if (UiController.SetActiveViewportTileLayout)
        UiController.SetActiveViewportTileLayout(code);
}

// Each number repeats the Code of the table row that names the handler: BUTTON_3X2 has code 6 in
// MonitorButtonSpecs, so its handler sends 6.
void TVPControls::BUTTON_1_selClick() { monitorButtonClick(0); }
void TVPControls::BUTTON_1X1_selClick() { monitorButtonClick(1); }
void TVPControls::BUTTON_1X1U_selClick() { monitorButtonClick(2); }
void TVPControls::BUTTON_2X2_selClick() { monitorButtonClick(3); }
void TVPControls::BUTTON_3X2Click() { monitorButtonClick(6); }
void TVPControls::BUTTON_2X3Click() { monitorButtonClick(7); }
void TVPControls::BUTTON_3X3Click() { monitorButtonClick(8); }
void TVPControls::BUTTON_4X2Click() { monitorButtonClick(9); }
void TVPControls::SpeedButton9Click() { tileButtonClick(1); }
void TVPControls::SpeedButton10Click() { tileButtonClick(2); }
void TVPControls::SpeedButton11Click() { tileButtonClick(3); }
void TVPControls::SpeedButton12Click() { tileButtonClick(5); }
void TVPControls::SpeedButton13Click() { tileButtonClick(6); }
void TVPControls::SpeedButton14Click() { tileButtonClick(7); }
void TVPControls::SpeedButton15Click() { tileButtonClick(8); }
void TVPControls::SpeedButton16Click() { tileButtonClick(9); }

void TVPControls::ShowMonitorLayout(int32_t code)
{
    if (!markTwin(this, MonitorButtonSpecs, code)) {
        // A designed layout, or a code without a button.
        for (const LayoutButtonSpec& spec : MonitorButtonSpecs)
            (this->*spec.Twin)->hide();
    }
}

// The result is ignored on purpose: for a code without a button, such as 4, the previous mark
// stays, whereas ShowMonitorLayout clears all marks.
void TVPControls::ShowTileLayout(int32_t code)
{
    markTwin(this, TileButtonSpecs, code);
}

QToolButton* TVPControls::MonitorLayoutButton(int32_t code) const
{
    const LayoutButtonSpec* spec = specOf(MonitorButtonSpecs, code);
    return spec != nullptr ? this->*spec->Button : nullptr;
}

// The twin is returned whether or not it is currently shown.
QToolButton* TVPControls::MonitorLayoutTwin(int32_t code) const
{
    const LayoutButtonSpec* spec = specOf(MonitorButtonSpecs, code);
    return spec != nullptr ? this->*spec->Twin : nullptr;
}

// Code 5 gives SpeedButton4, for example, and code 0 gives null, although 0 is a valid monitor
// layout code.
QToolButton* TVPControls::TileLayoutButton(int32_t code) const
{
    const LayoutButtonSpec* spec = specOf(TileButtonSpecs, code);
    return spec != nullptr ? this->*spec->Button : nullptr;
}

QToolButton* TVPControls::TileLayoutTwin(int32_t code) const
{
    const LayoutButtonSpec* spec = specOf(TileButtonSpecs, code);
    return spec != nullptr ? this->*spec->Twin : nullptr;
}

// Looks only at the page's direct children and returns the first match; controls nested deeper are
// not found.
TVPControls* TVPControls::OnPage(const QWidget* page)
{
    if (page == nullptr)
        return nullptr;
    for (QObject* child : page->children())
        if (auto* controls = dynamic_cast<TVPControls*>(child))
            return controls;
    return nullptr;
}
