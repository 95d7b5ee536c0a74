/*
 * Lets the user compose text overlays for a viewport: DICOM tags placed on a column and row grid,
 * shown on a preview and kept as sections of an INI file. All edits go into Working, while the
 * controller's table is only read, when the list is filled and when a layout is loaded. Each
 * change repaints the grid first and the texts after it, because the grid fills the whole picture.
 * SelectedEntry ties the tag fields to one entry of Working, and Filling keeps the form's own
 * writes to those fields from being stored as user input. Saving or deleting changes the file, has
 * the controller read it again and only then refills the list.
 */
#include "TNEWCUSTOMOVERLAY.h"

#include "ControllerGlobals.h"
#include "DeviceContext.h"
#include "EscapeAction.h"
#include "GdiDrawing.h"
#include "GdiText.h"
#include "LayoutMetrics.h"
#include "MessageBoxFlags.h"
#include "OverlayLayoutReader.h"
#include "OverlayLayoutWriter.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TemplateControllerCalls.h"
#include "TemplateEditorControls.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"
#include "VclException.h"

#include <QFontComboBox>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <cstring>

TNEWCUSTOMOVERLAY* NEWCUSTOMOVERLAY = nullptr;

namespace {

// The controller form's layout table, null while there is none.
OverlayLayoutTable* controllerOverlays()
{
    return TemplateCalls.OverlayLayouts ? TemplateCalls.OverlayLayouts() : nullptr;
}

// The layouts' file, empty while there is no controller form.
TQVString overlayIniPath()
{
    return TemplateCalls.OverlayIniPath ? TemplateCalls.OverlayIniPath() : TQVString();
}

void rereadOverlays()
{
    if (TemplateCalls.ReadOverlayLayouts)
        TemplateCalls.ReadOverlayLayouts("");
}

constexpr int32_t OverlayEditorGlyph = 420;
constexpr int32_t OverlayFormWidth = 998;
constexpr int32_t OverlayFormHeight = 653;
constexpr int32_t OverlayPreviewSize = 620;
// Press and pointer this far apart (or more) along an axis move the entry.
constexpr int32_t OverlayDragDistance = 5;
// Texts of an entry as the file keeps them.
constexpr size_t OverlayDescriptionCharacters = 62;
constexpr size_t OverlayPrefixCharacters = 63;
constexpr uint8_t AntialiasedQuality = 4;

const QColor OverlaySilver(192, 192, 192);
constexpr COLORREF OverlayGridColour = RGB(88, 88, 88);
const char* const OverlayNewName = "Neue Modalität";
const char* const OverlayDateFormat = "DD.MM.YYYY";
const char* const OverlayTimeFormat = "HH:MM:SS";
const char* const TagSaveCaption = "Rerev - Tag speichern";
const char* const OverlaySaveCaption = "Rerev - Overlay speichern";

// The Windows face names the layouts name, offered beside the installed
// families (the font system maps them to their metric twins).
const char* const OverlayWindowsFaces[] = {"Arial", "Tahoma", "MS Sans Serif", "Courier"};

// Falls back to 96 while the screen's resolution is not known, so that font heights never come out
// as 0 for that reason.
int32_t overlayDpi()
{
    return ScreenPixelsPerInchY > 0 ? ScreenPixelsPerInchY : 96;
}

// A group or element the file can carry: a number the class library reads,
// from 1 to 0xFFFF.
bool validTagNumber(const TQVString& text, int32_t& value)
{
    // Zero is refused because UsedEntries takes a zero group or element as the end of the list; an
    // entry stored with one would hide itself and those behind it.
    return ClassLibraryStrToInt(text, value) && value > 0 && value <= 0xFFFF;
}

// The placeholder gives an entry without a visible description something to draw and to click on;
// one or two blanks count as no description.
TQVString entryLabel(const OverlayLayoutEntry& entry)
{
    const std::string_view description = LayoutText(entry.Description);
    if (description.empty() || description == " " || description == "  ")
        return "- KEIN TEXT -";
    return TQVString(std::string(description));
}

std::unique_ptr<GdiFont> entryFont(const OverlayLayout& layout, const OverlayLayoutEntry& entry)
{
    // A negative height asks for the character height without the internal leading: 12 points at
    // 96 dpi give -16.
    return CreateFont(-MulDiv(layout.FontSize, overlayDpi(), 72), 0, 0, 0, entry.Bold != 0 ? 700 : 100,
                      entry.Italic, entry.Underline, entry.StrikeOut, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, AntialiasedQuality, 0, std::string(LayoutText(layout.FontName)));
}

} // namespace

// The parent is ignored and the form is a top-level tool window. The controls get their first
// values before the handlers are attached, so that building the form does not run the handlers or
// mark the font size as typed.
TNEWCUSTOMOVERLAY::TNEWCUSTOMOVERLAY(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The designed size, grown so that the preview panel fits below the caption.
    resize(EditorFormSize(SkinTitleSize, QSize(OverlayFormWidth, OverlayFormHeight)));
    SetCaption("Viewport Overlay");

    OnShow = [this] { FormShow(); };
    Skin = new TVistaOptik(this, OverlayEditorGlyph, false, false, false, false, false, 0, 0);
    Skin->CreateResizeBorders();

    EditorControlMaker make(this, SkinTitleSize);
    make.Group("Overlay Einstellungen", 12, 140);
    make.Label("Auflösung:", 30, 44);
    edSetXRes = make.Edit("edSetXRes", 130, 41, 50);
    make.Label("x", 188, 44);
    edSetYRes = make.Edit("edSetYRes", 202, 41, 50);
    make.Label("Schriftart:", 30, 80);
    // This box is not created by the maker, so the caption height is added by hand in its
    // geometry, and Adopt makes it known to the maker.
    FontBox = new QFontComboBox(this);
    FontBox->setObjectName("FontBox");
    FontBox->setGeometry(130, SkinTitleSize + 77, 200, 24);
    make.Adopt(FontBox);
    edFontSize = make.Edit("edFontSize", 130, 112, 50);
    edFontSize->SetText("12");
    edFontEnlarge = make.Edit("edFontEnlarge", 190, 112, 50);
    edFontEnlarge->SetText("0");
    // The hidden field carries the FontEnlarge value of a loaded layout through to SaveLayout.
    edFontEnlarge->hide();

    make.Group("Overlay Vorlage", 162, 100);
    edSetName = make.Edit("edSetName", 30, 190, 190);
    edSetName->SetText(OverlayNewName);
    btnSave = make.Button("btnSave", "Speichern", 232, 188, 96);
    cbbLoadTName = make.Combo("cbbLoadTName", 30, 226, 190);
    btnTDel = make.Button("btnTDel", "Löschen", 232, 224, 96);

    make.Group("Tag Einstallungen", 272, 330);
    make.Label("Gr.:", 30, 304);
    edGruppe = make.Edit("edGruppe", 80, 301, 90);
    make.Label("El.:", 185, 304);
    edElement = make.Edit("edElement", 225, 301, 90);
    make.Label("Besch.:", 30, 338);
    edDesc = make.Edit("edDesc", 100, 335, 215);
    edDesc->setMaxLength(static_cast<int>(OverlayDescriptionCharacters));
    make.Label("Prefix:", 30, 372);
    edPrefix = make.Edit("edPrefix", 100, 369, 215);
    edPrefix->setMaxLength(static_cast<int>(OverlayPrefixCharacters));
    // A "," would cut the entry's value into other fields.
    edPrefix->setValidator(new QRegularExpressionValidator(QRegularExpression("[^,]*"), edPrefix));
    make.Label("Format:", 30, 406);
    cbFontBold = make.Check("cbFontBold", "Fett", 100, 404, 100);
    cbFontUnderlined = make.Check("cbFontUnderlined", "Unterstrichen", 205, 404, 130);
    cbFontItalic = make.Check("cbFontItalic", "Kursiv", 100, 430, 100);
    cbFontStrikeOut = make.Check("cbFontStrikeOut", "Durchgestrichen", 205, 430, 130);
    make.Label("Typ:", 30, 466);
    rbIsInt = make.Radio("rbIsInt", "Zahl", 100, 464, 100);
    rbIsString = make.Radio("rbIsString", "Zeichenkette", 205, 464, 130);
    rbIsDate = make.Radio("rbIsDate", "Datum", 100, 490, 100);
    rbIsTime = make.Radio("rbIsTime", "Uhrzeit", 205, 490, 130);
    rbIsInt->SetChecked(true);
    btnAddTag = make.Button("btnAddTag", "Einfügen", 30, 540, 130);
    btnDelTag = make.Button("btnDelTag", "Löschen", 185, 540, 130);

    PreviewPanel = make.PagePanel();
    PreviewPanel->setObjectName("PreviewPanel");
    PreviewImage = new TImage(PreviewPanel);
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->Stretch = true;
    // The same margin serves both axes, taken from the width alone: a panel 640 wide leaves 10 on
    // the left and at the top.
    const int32_t margin = (PreviewPanel->width() - OverlayPreviewSize) / 2;
    PreviewImage->setGeometry(margin, margin, OverlayPreviewSize, OverlayPreviewSize);

    for (const char* face : OverlayWindowsFaces) {
        const QString name = QString::fromUtf8(face);
        // MatchFixedString ignores case, so a face that is installed under another spelling is not
        // offered twice.
        if (FontBox->findText(name, Qt::MatchFixedString) >= 0)
            continue;
        int at = 0;
        // Finds the first family that sorts after the face, so that an alphabetical list stays
        // alphabetical; a face behind all others goes to the end.
        while (at < FontBox->count() && QString::compare(FontBox->itemText(at), name, Qt::CaseInsensitive) < 0)
            ++at;
        FontBox->insertItem(at, name);
    }
    FontBox->setCurrentIndex(FontBox->findText("Arial", Qt::MatchFixedString));

    edSetXRes->SetText(std::to_string(GridColumns));
    edSetYRes->SetText(std::to_string(GridRows));
    edSetXRes->OnChange = [this] { SetGrid(); };
    edSetYRes->OnChange = [this] { SetGrid(); };
    // LoadLayout writes this field too, with Filling set. Only a change made outside of that
    // counts as typed, and SaveLayout then drops the FontEnlarge value.
    edFontSize->OnChange = [this] {
        if (!Filling)
            FontSizeTyped = true;
        SetFont();
    };
    // The list's change is the user's choice only.
    connect(FontBox, &QComboBox::activated, this, [this](int) { SetFont(); });
    cbbLoadTName->OnChange = [this] { LoadLayout(); };
    for (TEdit* edit : {edGruppe, edElement, edDesc, edPrefix})
        edit->OnChange = [this] { StoreFields(); };
    for (TCheckBox* box : {cbFontBold, cbFontUnderlined, cbFontItalic, cbFontStrikeOut})
        box->OnClick = [this] { StoreFields(); };
    for (TRadioButton* button : {rbIsInt, rbIsString, rbIsDate, rbIsTime})
        button->OnClick = [this] { StoreFields(); };
    btnAddTag->OnClick = [this] { AddEntry(); };
    btnDelTag->OnClick = [this] { DeleteEntry(); };
    btnSave->OnClick = [this] { SaveLayout(); };
    btnTDel->OnClick = [this] { DeleteLayout(); };
    PreviewImage->OnMouseDown = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        PreviewMouseDown(button, x, y);
    };
    // The move event names no button, so the held left button is read from the shift state;
    // without it PreviewMouseMove does nothing.
    PreviewImage->OnMouseMove = [this](TShiftState shift, int32_t x, int32_t y) {
        PreviewMouseMove(shift.Contains(ssLeft) ? Qt::LeftButton : Qt::NoButton, x, y);
    };
    PreviewImage->OnMouseUp = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        PreviewMouseUp(button, x, y);
    };

    for (TzColorBtn* button : {btnSave, btnTDel, btnAddTag, btnDelTag})
        Skin->ThemeColorButton(button);
    Skin->ThemeFontComboBox(FontBox);
    Skin->ThemeComboBox(cbbLoadTName);
    for (TEdit* edit : {edSetXRes, edSetYRes, edFontSize, edSetName, edGruppe, edElement, edDesc, edPrefix})
        ColourEditorEdit(edit);

    // The empty grid, drawn when the form first shows it or a caller looks
    // at it: the start makes the form hidden (twice).
    PreviewImage->SetPictureLater([columns = GridColumns, rows = GridRows] {
        QImage preview(OverlayPreviewSize, OverlayPreviewSize, QImage::Format_RGB32);
        paintGrid(preview, columns, rows);
        return preview;
    });
    // Takes the list of made controls, so it has to come after the last of them was created or
    // adopted.
    TextFit = std::make_unique<EditorTextFit>(this, SkinTitleSize, size(), make.Made(), PreviewPanel);
    TextFit->Fit();
    // Esc closes the editor as every dialog of the program; what is not
    // saved stays in the form until it is opened again.
    SetEscapeAction(this, [this] { Close(); });
    m_handle = RegisterToolFormWindow(this, "TNEWCUSTOMOVERLAY", nullptr);
}

TNEWCUSTOMOVERLAY::~TNEWCUSTOMOVERLAY()
{
    // Undoes the registration at the end of the constructor, so that no entry for a destroyed form
    // remains.
    ForgetToolFormWindow(this);
}

void TNEWCUSTOMOVERLAY::message(const TQVString& text, const TQVString& caption, uint32_t flags)
{
    if (Application != nullptr)
        Application->MessageBox(text, caption, flags);
}

// Without an application object the answer is No, so nothing is overwritten or deleted unasked.
int TNEWCUSTOMOVERLAY::ask(const TQVString& text, const TQVString& caption)
{
    return Application != nullptr ? Application->MessageBox(text, caption, MB_ICONQUESTION | MB_YESNO) : IDNO;
}

void TNEWCUSTOMOVERLAY::showTagFormatMessage(const TQVString& first)
{
    message(first + "\nBenutzen Sie das Format \"0x0000\" um die Werte einzugeben", TagSaveCaption,
            MB_ICONINFORMATION | MB_OK);
}

void TNEWCUSTOMOVERLAY::refillLayoutList()
{
    cbbLoadTName->clear();
    const OverlayLayoutTable* table = controllerOverlays();
    if (table == nullptr)
        return;
    // Stops at the first empty name instead of skipping it: LoadLayout uses the position in the
    // list as the index into the table, and a skipped slot would shift all later ones.
    for (const OverlayLayout& layout : table->Layouts) {
        const std::string_view name = LayoutText(layout.Name);
        if (name.empty())
            break;
        cbbLoadTName->AddItem(std::string(name));
    }
}

void TNEWCUSTOMOVERLAY::FormShow()
{
    refillLayoutList();
    // The names just read may be longer than the list.
    TextFit->Fit();
}

// The used entries lie without gaps at the front, and the first with a zero group or element ends
// them. With slots 0 to 2 filled and slot 3 empty the result is 3, which is also the index
// AddEntry fills next.
int32_t TNEWCUSTOMOVERLAY::UsedEntries() const
{
    int32_t count = 0;
    while (count < OverlayLayout::MaxEntries && Working.Entries[count].Group != 0 &&
           Working.Entries[count].Element != 0)
        ++count;
    return count;
}

// Wipes the texts as well, since paintGrid fills the whole picture; callers that want to see the
// entries call DrawTexts afterwards.
void TNEWCUSTOMOVERLAY::DrawGrid()
{
    paintGrid(PreviewImage->Picture(), GridColumns, GridRows);
    PreviewImage->Repaint();
}

// Needs at least one column and one row, because both are divisors; SetGrid and LoadLayout clamp
// them to 1.
void TNEWCUSTOMOVERLAY::paintGrid(QImage& preview, int32_t columns, int32_t rows)
{
    preview.fill(OverlaySilver);
    const int32_t w = preview.width();
    const int32_t h = preview.height();
    DeviceContext dc(&preview);
    SelectSolidPen(&dc, 1, OverlayGridColour);
    for (int32_t i = 0; i <= columns; ++i) {
        const int32_t x = static_cast<int32_t>(static_cast<double>(i) * w / columns);
        MoveToEx(&dc, x, 0, nullptr);
        LineTo(&dc, x, h);
    }
    for (int32_t j = 0; j <= rows; ++j) {
        const int32_t y = static_cast<int32_t>(static_cast<double>(j) * h / rows);
        MoveToEx(&dc, 0, y, nullptr);
        LineTo(&dc, w, y);
    }
}

void TNEWCUSTOMOVERLAY::DrawTexts()
{
    QImage& preview = PreviewImage->Picture();
    const double w = preview.width();
    const double h = preview.height();
    {
        // The inner block ends the device context before the preview is repainted.
        DeviceContext dc(&preview);
        if (!dc.IsValid())
            return;
        dc.State.BkMode = TRANSPARENT;
        const int32_t used = UsedEntries();
        for (int32_t i = 0; i < used; ++i) {
            const OverlayLayoutEntry& entry = Working.Entries[i];
            const std::unique_ptr<GdiFont> font = entryFont(Working, entry);
            dc.State.Font = font->Font;
            dc.State.TextColor = i == SelectedEntry ? RGB(255, 0, 0) : RGB(255, 255, 255);
            // The stored flags choose which corner of the text sits on the grid point. An entry
            // with Left 0 ends at its column and grows to the left, which keeps texts at the right
            // border inside the picture.
            dc.State.TextAlign = (entry.Left == 1 ? TA_LEFT : TA_RIGHT) | (entry.Top == 1 ? TA_TOP : TA_BOTTOM);
            // Turns grid units into pixels: column 20 of 40 on a width of 620 gives 310. EntryBox
            // repeats this calculation, and the two must stay alike for clicks to hit what is
            // drawn.
            const int32_t x = static_cast<int32_t>(static_cast<double>(entry.Column) / GridColumns * w);
            const int32_t y = static_cast<int32_t>(static_cast<double>(entry.Row) / GridRows * h);
            TextOut(&dc, x, y, entryLabel(entry));
        }
    }
    PreviewImage->Repaint();
}

// Gives the rectangle the entry's label covers on the preview, for the hit test in
// PreviewMouseDown; an index outside the table gives an empty one.
QRect TNEWCUSTOMOVERLAY::EntryBox(int32_t index) const
{
    if (index < 0 || index >= OverlayLayout::MaxEntries)
        return QRect();
    const OverlayLayoutEntry& entry = Working.Entries[index];
    // Measured on a copy of the preview: the label as it is drawn, so that
    // an entry without a description can be picked by its "- KEIN TEXT -".
    QImage scratch(1, 1, QImage::Format_RGB32);
    DeviceContext dc(&scratch);
    const std::unique_ptr<GdiFont> font = entryFont(Working, entry);
    dc.State.Font = font->Font;
    SIZE size{};
    GetTextExtentPoint32(&dc, entryLabel(entry), &size);
    const QImage& preview = PreviewImage->Picture();
    const double x = static_cast<double>(entry.Column) / GridColumns * preview.width();
    const double y = static_cast<double>(entry.Row) / GridRows * preview.height();
    // A right-aligned text includes its anchor pixel: with the anchor at 310 and a width of 50 the
    // box starts at 261 and its last pixel is 310. The top edge follows the same rule.
    const double left = entry.Left == 1 ? x : x + 1 - size.cx;
    const double top = entry.Top == 1 ? y : y + 1 - size.cy;
    return QRect(static_cast<int32_t>(left), static_cast<int32_t>(top), size.cx, size.cy);
}

// A field that reads as 0, such as one just emptied for typing, leaves the old grid in place, and
// a negative number becomes 1. The entries keep their column and row, so a new grid moves them on
// the preview: column 20 goes from the middle of 40 columns to a quarter of 80.
void TNEWCUSTOMOVERLAY::SetGrid()
{
    const int32_t columns = QVAtoi(edSetXRes->Text());
    const int32_t rows = QVAtoi(edSetYRes->Text());
    if (columns == 0 || rows == 0)
        return;
    GridColumns = std::max(1, columns);
    GridRows = std::max(1, rows);
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::SetFont()
{
    const int32_t size = QVAtoi(edFontSize->Text());
    // A size that reads as 0 keeps the last one, while the font name is stored in either case.
    if (size != 0)
        Working.FontSize = size;
    StoreLayoutText(Working.FontName, FontBox->currentText().toStdString());
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::LoadLayout()
{
    const OverlayLayoutTable* table = controllerOverlays();
    if (cbbLoadTName->Text().empty() || table == nullptr)
        return;
    // Selection and working copy are emptied before the index is checked, so an unusable index
    // leaves an empty layout and not the previous one.
    SelectedEntry = -1;
    Working = OverlayLayout{};
    DrawGrid();
    const int32_t k = cbbLoadTName->ItemIndex();
    if (k < 0 || k >= OverlayLayoutTable::MaxLayouts)
        return;
    const OverlayLayout& record = table->Layouts[k];
    // While this is set, the size written below does not count as typed by the user.
    Filling = true;
    edSetName->SetText(cbbLoadTName->Text());
    edSetXRes->SetText(std::to_string(record.Cols));
    edSetYRes->SetText(std::to_string(record.Rows));
    edFontSize->SetText(std::to_string(record.FontSize));
    edFontEnlarge->SetText(std::to_string(record.FontEnlargement));
    Filling = false;
    // A record without columns or rows still gets a grid of at least 1 by 1, as the painting
    // divides by both.
    GridColumns = std::max(1, QVAtoi(edSetXRes->Text()));
    GridRows = std::max(1, QVAtoi(edSetYRes->Text()));
    PreviewImage->Picture().fill(OverlaySilver);
    // Copied only after the fields are filled: the handler of the size field runs SetFont, which
    // writes size and font name into Working, and the copy puts the record's own values back. A
    // record with no columns or rows leaves Working without entries.
    if (record.Cols != 0 && record.Rows != 0)
        Working = record;
    // The layout follows the text size only when its section says so.
    FontSizeTyped = false;
    FontEnlargeLoaded = TIniFile(overlayIniPath()).ValueExists(record.Name, "FontEnlarge");
    FontBox->setCurrentIndex(FontBox->findText(QString::fromStdString(std::string(LayoutText(Working.FontName))),
                                               Qt::MatchFixedString));
    DrawGrid();
    DrawTexts();
}

// Shows one entry in the tag fields; an index out of range, such as -1, empties the texts and
// check boxes but leaves the chosen type. Filling has to be set throughout, or the handler of the
// first field would run StoreFields and write the remaining old fields into the selected entry.
void TNEWCUSTOMOVERLAY::FillTagFields(int32_t index)
{
    Filling = true;
    if (index >= 0 && index < OverlayLayout::MaxEntries) {
        const OverlayLayoutEntry& entry = Working.Entries[index];
        edGruppe->SetText(OverlayTagNumberText(entry.Group));
        edElement->SetText(OverlayTagNumberText(entry.Element));
        edDesc->SetText(std::string(LayoutText(entry.Description)));
        edPrefix->SetText(std::string(LayoutText(entry.Label)));
        cbFontBold->SetChecked(entry.Bold != 0);
        cbFontUnderlined->SetChecked(entry.Underline != 0);
        cbFontItalic->SetChecked(entry.Italic != 0);
        cbFontStrikeOut->SetChecked(entry.StrikeOut != 0);
        // The format is tested before Kind, because date and time entries have Kind 0 just like
        // plain strings and differ from them only by their format text.
        const std::string_view format = LayoutText(entry.Format);
        if (format == OverlayDateFormat)
            rbIsDate->SetChecked(true);
        else if (format == OverlayTimeFormat)
            rbIsTime->SetChecked(true);
        else if (entry.Kind != 0)
            rbIsInt->SetChecked(true);
        else
            rbIsString->SetChecked(true);
    } else {
        for (TEdit* edit : {edGruppe, edElement, edDesc, edPrefix})
            edit->SetText(TQVString());
        for (TCheckBox* box : {cbFontBold, cbFontUnderlined, cbFontItalic, cbFontStrikeOut})
            box->SetChecked(false);
    }
    Filling = false;
}

// Writes all tag fields into the selected entry at each change of one of them. While group or
// element is not a valid number, for instance half typed, the entry stays wholly as it was,
// changes to the other fields included.
void TNEWCUSTOMOVERLAY::StoreFields()
{
    if (SelectedEntry < 0 || SelectedEntry >= OverlayLayout::MaxEntries || Filling)
        return;
    int32_t group = 0;
    int32_t element = 0;
    if (!validTagNumber(edGruppe->Text(), group) || !validTagNumber(edElement->Text(), element))
        return;
    OverlayLayoutEntry& entry = Working.Entries[SelectedEntry];
    entry.Group = group;
    entry.Element = element;
    StoreLayoutText(entry.Description, edDesc->Text(), OverlayDescriptionCharacters);
    TQVString prefix = edPrefix->Text();
    // The validator of the field checks typed input only, not text set by the program, so commas
    // are taken out here as well.
    std::erase(prefix, ',');
    StoreLayoutText(entry.Label, prefix, OverlayPrefixCharacters);
    entry.Bold = cbFontBold->Checked() ? 1 : 0;
    entry.Underline = cbFontUnderlined->Checked() ? 1 : 0;
    entry.Italic = cbFontItalic->Checked() ? 1 : 0;
    entry.StrikeOut = cbFontStrikeOut->Checked() ? 1 : 0;
    // A number is Kind 1 without a format, a date or time Kind 0 with its format, a string Kind 0
    // without one; FillTagFields reads the type back by the same rule.
    const char* format = "";
    entry.Kind = 0;
    if (rbIsInt->Checked())
        entry.Kind = 1;
    else if (rbIsDate->Checked())
        format = OverlayDateFormat;
    else if (rbIsTime->Checked())
        format = OverlayTimeFormat;
    StoreLayoutText(entry.Format, format);
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::AddEntry()
{
    // The count of used entries is also the index of the first free slot.
    const int32_t free = UsedEntries();
    if (free >= OverlayLayout::MaxEntries) {
        message("Ein Overlay kann höchstens 50 Tags enthalten. Das Tag wurde nicht eingefügt.", TagSaveCaption,
                MB_ICONINFORMATION | MB_OK);
        return;
    }
    Working.Entries[free] = OverlayLayoutEntry{};
    int32_t group = 0;
    int32_t element = 0;
    if (!validTagNumber(edGruppe->Text(), group) || !validTagNumber(edElement->Text(), element)) {
        showTagFormatMessage("Das Format in Gruppe oder Element ist nicht Richtig. ");
        return;
    }
    // Only the position is set here. StoreFields takes the tag and the rest from the fields, and
    // for that it needs SelectedEntry to point at the new slot. The numbers were checked above, so
    // it does not leave the slot empty.
    OverlayLayoutEntry& entry = Working.Entries[free];
    entry.Column = GridColumns / 2;
    entry.Row = GridRows / 2;
    SelectedEntry = free;
    StoreFields();
}

void TNEWCUSTOMOVERLAY::DeleteEntry()
{
    if (SelectedEntry < 0) {
        message("Bitte wählen Sie ein Tag zum Löschen aus.", "Rerev - Tag löschen", MB_ICONINFORMATION | MB_OK);
        return;
    }
    const int32_t used = UsedEntries();
    // Closes the gap, because UsedEntries stops at the first empty slot. With 5 entries and entry
    // 1 selected, entries 2 to 4 move to 1 to 3 and slot 4 is cleared.
    for (int32_t i = SelectedEntry; i + 1 < used; ++i)
        Working.Entries[i] = Working.Entries[i + 1];
    if (used > 0)
        Working.Entries[used - 1] = OverlayLayoutEntry{};
    // The index now belongs to the next entry, or to none. The tag fields keep their contents, but
    // without a selection StoreFields no longer writes them anywhere.
    SelectedEntry = -1;
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::SaveLayout()
{
    // Section names keep no blanks around them: " CT_S" is the section CT_S.
    const TQVString name = edSetName->text().trimmed().toStdString();
    if (name.empty()) {
        message("Bitte geben Sie einen Namen an.", OverlaySaveCaption, MB_ICONINFORMATION | MB_OK);
        return;
    }
    const TQVString path = overlayIniPath();
    if (path.empty())
        return;
    // Collects the erasing and the writing until Commit; the returns before it leave the file as
    // it was.
    TIniFileBatch batch(path);
    for (const TQVString& section : TIniFile(path).ReadSections()) {
        // Names are compared without regard to case, but the section is erased under the spelling
        // found in the file: saving "CT_S" replaces an existing "ct_s".
        if (AnsiLowerCase(section) != AnsiLowerCase(name))
            continue;
        if (ask("Es existiert schon ein Overlay für \"" + name + "\". Wollen Sie dieses überschreiben?",
                "Rerev - Overlay Überschrieben") != IDYES) {
            message("Das Overlay wurde NICHT gespeichert. Bitte wählen Sie eine andere Modalität",
                    OverlaySaveCaption, MB_ICONINFORMATION | MB_OK);
            return;
        }
        batch.EraseSection(section);
        break;
    }
    OverlaySectionHeader header;
    // Taken from the grid in use and not from the fields, which may hold a text that SetGrid did
    // not accept.
    header.Cols = GridColumns;
    header.Rows = GridRows;
    header.Font = FontBox->currentText().toStdString();
    header.FontSize = edFontSize->Text();
    // A size the user typed is the size the layout keeps; otherwise the
    // layout follows the text size as its section did.
    if (!FontSizeTyped && FontEnlargeLoaded)
        header.FontEnlarge = edFontEnlarge->Text();
    // The old section goes and the new one comes in one replacement of the
    // file: a failed write keeps the old layout.
    try {
        WriteOverlayLayoutSection(batch, name, header, Working);
        batch.Commit();
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "IODOverlay.ini: [" << name << "] could not be written: " << e.what());
        message("Das Overlay konnte nicht gespeichert werden: die Datei IODOverlay.ini ist nicht beschreibbar.",
                OverlaySaveCaption, MB_ICONERROR | MB_OK);
        // Table and list are not read again after a failure, and Working keeps the edits, so the
        // user can try once more.
        return;
    }
    // The order matters: refillLayoutList reads the controller's table, which has the new layout
    // only after the file was read again.
    rereadOverlays();
    refillLayoutList();
}

void TNEWCUSTOMOVERLAY::DeleteLayout()
{
    if (cbbLoadTName->Text().empty() || controllerOverlays() == nullptr)
        return;
    const int32_t index = cbbLoadTName->ItemIndex();
    if (index < 0)
        return;
    // The name is copied out of the list, since the refill below clears it.
    const TQVString name = cbbLoadTName->itemText(index).toStdString();
    if (ask("Wollen Sie wirklich das Overlay für \"" + name + "\" löschen?", "Rerev - Overlay Löschen") != IDYES)
        return;
    try {
        TIniFile(overlayIniPath()).EraseSection(name);
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "IODOverlay.ini: [" << name << "] could not be erased: " << e.what());
    }
    rereadOverlays();
    refillLayoutList();
    edSetName->SetText(OverlayNewName);
    // Without a selection, later changes in the tag fields are not stored into an entry.
    SelectedEntry = -1;
    DrawGrid();
}

void TNEWCUSTOMOVERLAY::PreviewMouseDown(Qt::MouseButton, int32_t x, int32_t y)
{
    // The preview keeps the mouse until the button is released.
    if (PreviewImage->isVisible())
        PreviewImage->grabMouse();
    PressPosition = QPoint(x, y);
    const int32_t used = UsedEntries();
    // Where texts overlap, the entry with the lowest index is picked.
    for (int32_t i = 0; i < used; ++i) {
        const QRect box = EntryBox(i);
        // The left and top edges do not count as hits: a box from 261 with a width of 50 takes x
        // from 262 to 310.
        if (box.left() < x && x < box.left() + box.width() && box.top() < y && y < box.top() + box.height()) {
            SelectedEntry = i;
            Pressed = true;
            // The entry is selected before its fields are shown; Filling prevents them from being
            // written straight back.
            FillTagFields(i);
            DrawGrid();
            DrawTexts();
            return;
        }
    }
    // A press beside all texts drops the selection and empties the tag fields, so that what is
    // typed next does not change the entry selected before.
    SelectedEntry = -1;
    Pressed = false;
    FillTagFields(-1);
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::PreviewMouseMove(Qt::MouseButtons buttons, int32_t x, int32_t y)
{
    if (SelectedEntry < 0 || !buttons.testFlag(Qt::LeftButton))
        return;
    // Keeps a plain click from moving the entry: pressed at x = 100, the drag starts at 95 or 105.
    // Once started it lasts until the button is released, even when the pointer comes back nearer
    // to the start.
    if (x >= PressPosition.x() + OverlayDragDistance || x <= PressPosition.x() - OverlayDragDistance ||
        y >= PressPosition.y() + OverlayDragDistance || y <= PressPosition.y() - OverlayDragDistance)
        Dragging = true;
    if (!Dragging || !Pressed)
        return;
    const QImage& preview = PreviewImage->Picture();
    const int32_t w = preview.width();
    const int32_t h = preview.height();
    // Inside the preview: the far edge would put the anchor past the grid.
    x = std::clamp(x, 1, w - 1);
    // The lower bound of 1 also keeps the divisions below from dividing by zero.
    y = std::clamp(y, 1, h - 1);
    // Finds the cell under the pointer, rounded down: 40 columns on a width of 620 with x = 470
    // give 30.32, so column 30.
    int32_t column = static_cast<int32_t>(GridColumns / (static_cast<double>(w) / x));
    int32_t row = static_cast<int32_t>(GridRows / (static_cast<double>(h) / y));
    OverlayLayoutEntry& entry = Working.Entries[SelectedEntry];
    // In the right half the text is anchored by its right edge, so the column moves on to the
    // right border of the cell: column 30 of 40 becomes 31. In the left half, x = 100 gives column
    // 6, which stays as it is.
    entry.Left = column < GridColumns / 2 ? 1 : 0;
    if (entry.Left == 0)
        ++column;
    // The rows follow the same rule, with the lower half anchored at the bottom border of the
    // cell.
    entry.Top = row < GridRows / 2 ? 1 : 0;
    if (entry.Top == 0)
        ++row;
    entry.Column = column;
    entry.Row = row;
    DrawGrid();
    DrawTexts();
}

void TNEWCUSTOMOVERLAY::PreviewMouseUp(Qt::MouseButton button, int32_t, int32_t)
{
    // Gives the mouse back for every button, as every press may have taken it.
    PreviewImage->releaseMouse();
    if (button == Qt::RightButton)
        return;
    // Ends the drag but keeps the selection, so the tag fields go on editing the entry just moved.
    if (SelectedEntry >= 0) {
        Pressed = false;
        Dragging = false;
    }
}
