/*
 * Builds the template editor's window and carries a template between its controls, the draft in
 * Working and a section of vorlagen.ini. Loading takes a record of the printing table and turns
 * its page fractions back into snapped pixel rectangles in Working; saving turns the rectangles
 * into fractions and writes them. After a save or a delete the table is read again first and the
 * name list is filled from it second, because a position in the list is used as the index into the
 * table. The Loading flag holds off the handlers of the orientation buttons and grid fields, which
 * would otherwise reset the draft while a load sets those controls.
 */
#include "TNEWCUSTOMVIEWPORT.h"

#include "EscapeAction.h"
#include "IniDocument.h"
#include "LayoutMetrics.h"
#include "LayoutTemplate.h"
#include "MessageBoxFlags.h"
#include "PrintControllerCalls.h"
#include "ProfileFile.h"
#include "QVEnvironment.h"
#include "QVLog.h"
#include "QVTextHelpers.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TImage.h"
#include "TPanel.h"
#include "TVistaOptik.h"
#include "TemplateEditorControls.h"
#include "ToolFormWindow.h"
#include "TzColorBtn.h"
#include "TzComboBox.h"
#include "VclControls.h"
#include "VclException.h"

#include <array>
#include <string>

TNEWCUSTOMVIEWPORT* NEWCUSTOMVIEWPORT = nullptr;

namespace {

// A template holds viewports 1 to 49.
constexpr size_t TemplateMaxDraftViewports = 49;
constexpr int32_t TemplateEditorGlyph = 510;
constexpr int32_t TemplateFormWidth = 1000;
constexpr int32_t TemplateFormHeight = 657;

// The file can be read (a missing one reads as empty); a folder or an
// unreadable file in its place cannot.
bool templateFileUsable(const TQVString& path)
{
    // The text read into probe is not used; only the result counts. Each method that opens
    // vorlagen.ini asks here first and gives up when the answer is false.
    std::string probe;
    if (ReadProfileText(path, probe) == ProfileRead::Unreadable) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << path << " cannot be read");
        return false;
    }
    return true;
}

// The section VORLAGE_0 to VORLAGE_99 whose Name is the name, or empty.
TQVString sectionNamed(const TIniFile& ini, const TQVString& name)
{
    // The numbers are tried upwards, so of two sections with the same Name the lower one is found.
    // A section that does not exist reads as "" and would match an empty name, so callers must
    // pass a name with text; btnSaveClick refuses an empty one.
    for (int32_t s = 0; s < 100; ++s) {
        const TQVString section = TemplateSectionName(s);
        if (ini.ReadString(section, "Name", "") == name)
            return section;
    }
    return TQVString();
}

} // namespace

// The parent argument is ignored, so the form is a window of its own. The order of the steps
// matters: the starting values go into the controls before the events are bound, the page image
// needs the panel and the grid fields, and the window is registered last, when everything it can
// reach exists.
TNEWCUSTOMVIEWPORT::TNEWCUSTOMVIEWPORT(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The designed size, grown so that the page panel fits below the caption.
    resize(EditorFormSize(SkinTitleSize, QSize(TemplateFormWidth, TemplateFormHeight)));
    SetCaption("Vorlagen Editor");

    // Before the skin, which calls the form's own OnShow first.
    OnShow = [this] { FormShow(); };
    Skin = new TVistaOptik(this, TemplateEditorGlyph, false, false, false, false, false, 0, 0);
    Skin->CreateResizeBorders();
    const int32_t top = SkinTitleSize;

    EditorControlMaker make(this, top);
    make.Group("Format Einstellungen", 12, 110);
    rbPor = make.Radio("rbPor", "Hoch", 30, 40, 110);
    rbLan = make.Radio("rbLan", "Quer", 160, 40, 120);
    // Set before OnClick is bound, so that it does not run turnPage, which would swap the grid
    // fields. It matches the portrait page that placeFirstPage lays out.
    rbPor->SetChecked(true);
    make.Label("Auflösung:", 30, 78);
    edSetXRes = make.Edit("edSetXRes", 130, 75, 50);
    make.Label("x", 188, 78);
    edSetYRes = make.Edit("edSetYRes", 202, 75, 50);

    make.Group("Vorlage", 135, 120);
    edSetName = make.Edit("edSetName", 30, 165, 190);
    edSetName->SetText("Neue Vorlage");
    btnSave = make.Button("btnSave", "Speichern", 232, 162, 96);
    cbbLoadTName = make.Combo("cbbLoadTName", 30, 205, 190);
    btnTDel = make.Button("btnTDel", "Löschen", 232, 202, 96);

    make.Group("VP Einstellungen", 268, 200);
    cbShowScale = make.Check("cbShowScale", "Skalierung anzeigen", 30, 298);
    cbShowText = make.Check("cbShowText", "Text anzeigen", 30, 326);
    cbShowOrientation = make.Check("cbShowOrientation", "Orientierung anzeigen", 30, 354);
    cbbOrientation = make.Combo("cbbOrientation", 30, 390, 190);
    btnVPDel = make.Button("btnVPDel", "VP Löschen", 30, 428, 120);
    // New viewports take their switches from these boxes, so without further clicks a drawn
    // viewport shows scale, text and orientation.
    for (TCheckBox* box : {cbShowScale, cbShowText, cbShowOrientation})
        box->SetChecked(true);

    PagePanel = make.PagePanel();

    // The grid fields first: their change events are bound below.
    edSetXRes->SetText(std::to_string(Working.GridColumns));
    edSetYRes->SetText(std::to_string(Working.GridRows));
    rbPor->OnClick = [this] { RadioButtonPortraetClick(); };
    rbLan->OnClick = [this] { RadioButtonLandscapeClick(); };
    // ResolutionChange throws the draft away, so a change in either grid field starts a new
    // template.
    edSetXRes->OnChange = [this] { ResolutionChange(); };
    edSetYRes->OnChange = [this] { ResolutionChange(); };
    cbShowScale->OnClick = [this] { ViewportSettingsChange(); };
    cbShowText->OnClick = [this] { ViewportSettingsChange(); };
    cbShowOrientation->OnClick = [this] { ViewportSettingsChange(); };
    cbbOrientation->OnChange = [this] { ViewportSettingsChange(); };
    cbbLoadTName->OnChange = [this] { LoadTemplate(); };
    btnSave->OnClick = [this] { btnSaveClick(); };
    btnTDel->OnClick = [this] { btnTDelClick(); };
    btnVPDel->OnClick = [this] { btnVPDelClick(); };

    for (TzColorBtn* button : {btnSave, btnTDel, btnVPDel})
        Skin->ThemeColorButton(button);
    Skin->ThemeComboBox(cbbLoadTName);
    Skin->ThemeComboBox(cbbOrientation);
    for (TEdit* edit : {edSetXRes, edSetYRes, edSetName})
        ColourEditorEdit(edit);

    // The handlers get positions within the page image, the same pixels in which the viewport
    // rectangles of Working are kept.
    PageImage = new TImage(PagePanel);
    PageImage->setObjectName("PageImage");
    PageImage->Stretch = true;
    PageImage->OnMouseDown = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        PageMouseDown(button, x, y);
    };
    PageImage->OnMouseMove = [this](TShiftState, int32_t x, int32_t y) { PageMouseMove(x, y); };
    PageImage->OnMouseUp = [this](Qt::MouseButton button, TShiftState, int32_t x, int32_t y) {
        PageMouseUp(button, x, y);
    };
    // The start makes the form hidden: its page is drawn when it shows.
    placeFirstPage();

    // OnChange of this list is already bound, but no viewport is selected yet, so
    // ViewportSettingsChange returns without changing anything.
    for (const TQVString& layout : TemplateLayoutListEntries())
        cbbOrientation->AddItem(layout);
    cbbOrientation->SetItemIndex(0);

    TextFit = std::make_unique<EditorTextFit>(this, top, size(), make.Made(), PagePanel);
    TextFit->Fit();
    // Esc closes the editor as every dialog of the program; what is not
    // saved stays in the form until it is opened again.
    SetEscapeAction(this, [this] { Close(); });
    m_handle = RegisterToolFormWindow(this, "TNEWCUSTOMVIEWPORT", nullptr);
}

TNEWCUSTOMVIEWPORT::~TNEWCUSTOMVIEWPORT()
{
    // Undoes the registration made at the end of the constructor, so that it does not outlive the
    // form.
    ForgetToolFormWindow(this);
}

void TNEWCUSTOMVIEWPORT::message(const TQVString& text, const TQVString& caption, uint32_t flags)
{
    // Without an Application object the message is dropped; callers do not learn whether it was
    // shown.
    if (Application != nullptr)
        Application->MessageBox(text, caption, flags);
}

int TNEWCUSTOMVIEWPORT::ask(const TQVString& text, const TQVString& caption)
{
    // Without an Application object the answer is IDNO, so nothing is overwritten or deleted that
    // the user has not agreed to.
    return Application != nullptr ? Application->MessageBox(text, caption, MB_ICONQUESTION | MB_YESNO) : IDNO;
}

void TNEWCUSTOMVIEWPORT::refillTemplateList()
{
    cbbLoadTName->clear();
    // Without a table the list stays empty, and LoadTemplate then has nothing to pick. The names
    // go in unsorted and unfiltered because LoadTemplate uses the position of an item as its index
    // in the table.
    const LayoutTemplateTable* templates = PrintingLayoutTemplates();
    if (templates == nullptr)
        return;
    for (const TQVString& name : templates->Names())
        cbbLoadTName->AddItem(name);
}

// Each show starts with an empty template, but on the grid numbers still standing in the fields
// and on the page orientation used last, since neither the fields nor the orientation buttons are
// set here. The reset comes before ApplyResolution, so that no old rectangles are drawn on the new
// grid.
void TNEWCUSTOMVIEWPORT::FormShow()
{
    cbbLoadTName->clear();
    ResetTemplate();
    ApplyResolution();
    DrawGrid();
    PrintingReadLayoutTemplates();
    refillTemplateList();
    // The names just read may be longer than the list.
    TextFit->Fit();
}

void TNEWCUSTOMVIEWPORT::RadioButtonPortraetClick()
{
    turnPage(1);
}

void TNEWCUSTOMVIEWPORT::RadioButtonLandscapeClick()
{
    turnPage(2);
}

void TNEWCUSTOMVIEWPORT::turnPage(int32_t orientation)
{
    // A load chooses the button itself and sets the grid it read.
    if (Loading)
        return;
    // The fields are swapped before the page is set because SetPageOrientation reads the grid from
    // them: 20 x 28 on a portrait page becomes 28 x 20 on a landscape one. The turn ends in
    // ResetTemplate, so the viewports, the links and the typed name are lost.
    const TQVString columns = edSetXRes->Text();
    edSetXRes->SetText(edSetYRes->Text());
    edSetYRes->SetText(columns);
    SetPageOrientation(orientation);
}

void TNEWCUSTOMVIEWPORT::ResolutionChange()
{
    // A load sets the fields itself and keeps the name it set.
    if (Loading)
        return;
    // A field that reads as 0, for instance while its number is being retyped, leaves the draft
    // and the page as they are until both numbers are there again.
    if (QVAtoi(edSetXRes->Text()) == 0 || QVAtoi(edSetYRes->Text()) == 0)
        return;
    // The rectangles were snapped to the old grid and would not fit the lines of the new one, so
    // they are dropped before the new grid is read.
    ResetTemplate();
    ApplyResolution();
    DrawGrid();
}

// The steps build on each other: the orientation gives the page its pixel size, the grid fields
// give the cell size, and only then can the stored fractions be snapped to cells. The links are
// checked last, when the number of viewports is known.
void TNEWCUSTOMVIEWPORT::LoadTemplate()
{
    const LayoutTemplateTable* templates = PrintingLayoutTemplates();
    if (cbbLoadTName->Text().empty() || templates == nullptr)
        return;
    const int32_t k = cbbLoadTName->ItemIndex();
    if (k < 0 || k >= LayoutTemplateTable::MaxTemplates)
        return;
    const LayoutTemplate& record = templates->Templates[k];
    // Setting the buttons and fields below can fire their events. Without the flag turnPage would
    // swap the grid numbers, and ResolutionChange would reset the draft and the name in the middle
    // of the load.
    Loading = true;
    // Only 1 means portrait; every other value is taken as landscape, the same split that
    // pagePlace makes.
    if (record.Alignment == 1) {
        SetPageOrientation(1);
        rbPor->SetChecked(true);
    } else {
        SetPageOrientation(2);
        rbLan->SetChecked(true);
    }
    // Must follow SetPageOrientation, whose reset puts "Neue Vorlage" into this field.
    edSetName->SetText(cbbLoadTName->Text());
    edSetXRes->SetText(std::to_string(record.ClippingX));
    edSetYRes->SetText(std::to_string(record.ClippingY));
    Loading = false;
    // Takes over the grid set above, which the handlers skipped while Loading was on. AddViewport
    // needs the new cell size.
    ApplyResolution();
    LoadScoutLinks(record.ScoutLinks);

    const double w = Working.PageWidth;
    const double h = Working.PageHeight;
    // Entry 0 is not used: entry 1 belongs to the keys "VP_1->" and becomes position 0 in
    // Working.Viewports. The first entry with four zero edges ends the list, so anything behind
    // such a gap is not loaded.
    for (int32_t e = 1; e < LayoutTemplate::MaxViewports; ++e) {
        const LayoutTemplateVP& entry = record.Viewports[e];
        if (entry.Left == 0 && entry.Top == 0 && entry.Bottom == 0 && entry.Right == 0)
            break;
        // The corners are moved 2 pixels inwards so that snapping outwards lands on the saved
        // lines again. With a page 400 wide and 20 columns a cell is 20: edges saved as 0.1 and
        // 0.25 give 42 and 98, which snap to 40 and 100. Without the inset a rounding error just
        // above 100 would snap to 120.
        const QPoint from(static_cast<int32_t>(entry.Left * w + 2), static_cast<int32_t>(entry.Top * h + 2));
        const QPoint to(static_cast<int32_t>(entry.Right * w - 2), static_cast<int32_t>(entry.Bottom * h - 2));
        if (!AddViewport(from, to))
            break;
        // AddViewport filled the new viewport from the controls; the record's own switches and
        // tile layout replace those values here.
        TemplateViewportDraft& viewport = Working.Viewports.back();
        viewport.ShowScout = entry.ShowScout != 0;
        viewport.ShowScale = entry.ShowScale != 0;
        viewport.ShowText = entry.ShowText != 0;
        viewport.ShowOrientation = entry.ShowOrientation != 0;
        viewport.Rows = RowsOfLayoutCode(entry.Orientation);
        viewport.Columns = ColumnsOfLayoutCode(entry.Orientation);
        // A code the viewer does not know: one tile, as it is saved again.
        if (viewport.Rows <= 0 || viewport.Columns <= 0) {
            QV_LOG(QV_LOG_WARN, "vorlagen.ini: template \"" << record.Name << "\" viewport " << e
                                                             << " has the unknown layout " << entry.Orientation
                                                             << "; taken as 1 x 1");
            viewport.Rows = 1;
            viewport.Columns = 1;
        }
    }
    // Nothing is selected after a load, so changes to the settings controls do not reach a loaded
    // viewport until the user clicks one.
    SelectedIndex = -1;
    // Links to viewports the template does not hold would join nothing.
    const int32_t count = static_cast<int32_t>(Working.Viewports.size());
    std::erase_if(Working.Links, [&](const TQVString& link) {
        const int32_t a = ParseLinkEnd(link, 1);
        const int32_t b = ParseLinkEnd(link, 2);
        if (a >= 0 && a < count && b >= 0 && b < count)
            return false;
        QV_LOG(QV_LOG_WARN, "vorlagen.ini: template \"" << record.Name << "\" link " << link
                                                         << " names a viewport it does not hold; dropped");
        return true;
    });
    DrawGrid();
    DrawViewports();
}

void TNEWCUSTOMVIEWPORT::btnSaveClick()
{
    // The file keeps no blanks around a value: " Knie" would be read as a
    // second "Knie".
    const TQVString name = edSetName->text().trimmed().toStdString();
    const TQVString saveCaption = "Rerev - Vorlage speichern";
    if (name.empty()) {
        message("Bitte geben Sie einen Namen an.", saveCaption, MB_ICONINFORMATION | MB_OK);
        return;
    }
    // writeTemplateInto writes Working.Name and not the field, so the trimmed name must be stored
    // before either way of saving.
    Working.Name = name;
    bool written = false;
    // An existing name goes through replaceTemplate, which removes the old section; a new name
    // goes into a free section. Two sections with one name would leave the second out of reach of
    // sectionNamed.
    if (TemplateNameExists(name)) {
        const int answer = ask("Es existiert schon eine Vorlage mit dem Namen \"" + name +
                                   "\". Wollen Sie diese überschreiben?",
                               "Rerev - Vorlage Überschrieben");
        if (answer != IDYES) {
            message("Die Vorlage wurde NICHT gespeichert. Bitte wählen Sie einen anderen Namen", saveCaption,
                    MB_ICONINFORMATION | MB_OK);
            return;
        }
        written = replaceTemplate(name);
    } else {
        const TQVString section = FindFreeTemplateSection();
        if (section.empty()) {
            message("Es können keine weiteren Vorlagen gespeichert werden.", saveCaption,
                    MB_ICONINFORMATION | MB_OK);
            return;
        }
        written = WriteTemplate(section);
    }
    if (!written) {
        message("Die Vorlage konnte nicht gespeichert werden: die Datei vorlagen.ini ist nicht beschreibbar.",
                saveCaption, MB_ICONERROR | MB_OK);
        return;
    }
    // Makes the saved template available to LoadTemplate at once, without reopening the form.
    PrintingReadLayoutTemplates();
    refillTemplateList();
    message("Die Vorlage wurde gespeichert.", saveCaption, MB_ICONINFORMATION | MB_OK);
}

void TNEWCUSTOMVIEWPORT::btnTDelClick()
{
    if (cbbLoadTName->Text().empty())
        return;
    const int32_t index = cbbLoadTName->ItemIndex();
    if (index < 0)
        return;
    // The name comes from the list and not from edSetName, so the name typed for saving has no
    // influence on what is deleted.
    const TQVString name = cbbLoadTName->itemText(index).toStdString();
    if (ask("Wollen Sie wirklich die Vorlage \"" + name + "\" löschen?", "Rerev - Vorlage Löschen") != IDYES)
        return;
    // A failed erase is only logged and not reported back; the reread, the new list and the reset
    // of the draft follow either way.
    EraseTemplateSection(name);
    PrintingReadLayoutTemplates();
    refillTemplateList();
    ResetTemplate();
    DrawGrid();
}

TQVString TNEWCUSTOMVIEWPORT::templateIniPath() const
{
    return GetConfigDir() + "vorlagen.ini";
}

bool TNEWCUSTOMVIEWPORT::TemplateNameExists(const TQVString& name)
{
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return false;
    return !sectionNamed(TIniFile(path), name).empty();
}

void TNEWCUSTOMVIEWPORT::EraseTemplateSection(const TQVString& name)
{
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return;
    TIniFile ini(path);
    const TQVString section = sectionNamed(ini, name);
    if (section.empty())
        return;
    try {
        ini.EraseSection(section);
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << section << " could not be erased: " << e.what());
    }
}

TQVString TNEWCUSTOMVIEWPORT::FindFreeTemplateSection()
{
    // The empty name means that no section is about to go, so every numbered section of the file
    // counts as taken.
    return freeTemplateSection(TQVString());
}

TQVString TNEWCUSTOMVIEWPORT::freeTemplateSection(const TQVString& erased)
{
    // One mark for each number 0 to 99. The prefix of a section is not compared, only the number
    // behind its first "_": "VORLAGE_12" marks 12, while a number from 100 upwards marks nothing.
    // The lowest unmarked number is returned.
    std::array<bool, 100> taken{};
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return TQVString();
    // Every section counts: a number taken behind the 100th section is as
    // taken as any other, and writing there would mix two templates.
    for (const TQVString& section : TIniFile(path).ReadSections()) {
        // replaceTemplate passes the section it will erase. Its number counts as free, so an
        // overwrite works even when all 100 are taken.
        if (!erased.empty() && IniNamesEqual(section, erased))
            continue;
        const size_t underscore = section.find('_');
        if (underscore == TQVString::npos)
            continue;
        const int32_t number = QVAtoi(std::string_view(section).substr(underscore + 1));
        if (number >= 0 && number < static_cast<int32_t>(taken.size()))
            taken[static_cast<size_t>(number)] = true;
    }
    for (size_t n = 0; n < taken.size(); ++n)
        if (!taken[n])
            return TemplateSectionName(static_cast<int32_t>(n));
    QV_LOG(QV_LOG_WARN, "vorlagen.ini: every section VORLAGE_0 to VORLAGE_99 is taken");
    return TQVString();
}

// Only adds keys to the batch; nothing reaches the file until the caller commits. Both ways of
// saving use it, so a new and a replaced template get the same keys.
void TNEWCUSTOMVIEWPORT::writeTemplateInto(TIniFileBatch& batch, const TQVString& section)
{
    // Every link is closed with ";", the last one too, as in "0¦1;1¦2;", because LoadScoutLinks
    // takes only what stands before a semicolon.
    TQVString links;
    for (const TQVString& link : Working.Links)
        links += link + ";";
    const TQVString separator = TemplateDecimalSeparator();
    const auto fraction = [&](int32_t a, int32_t b) {
        return TemplateFloatText(RelativePosition(static_cast<float>(a), static_cast<float>(b)), separator);
    };
    const auto flag = [](bool on) { return TQVString(on ? "1" : "0"); };

    batch.WriteString(section, "Name", Working.Name);
    batch.WriteString(section, "Image", section + ".bmp");
    // The draft keeps no orientation of its own; it follows from the page's shape. LoadTemplate
    // reads the 1 back as portrait.
    batch.WriteString(section, "alignment", Working.PageWidth < Working.PageHeight ? "1" : "2");
    batch.WriteInteger(section, "ClippingX", Working.GridColumns);
    batch.WriteInteger(section, "ClippingY", Working.GridRows);
    batch.WriteString(section, "ScoutLinks", links);
    if (Working.Viewports.size() > TemplateMaxDraftViewports)
        QV_LOG(QV_LOG_WARN, "vorlagen.ini: " << section << " holds " << TemplateMaxDraftViewports << " of "
                                             << Working.Viewports.size() << " viewports");
    for (size_t i = 0; i < Working.Viewports.size() && i < TemplateMaxDraftViewports; ++i) {
        const TemplateViewportDraft& vp = Working.Viewports[i];
        // Keys count from 1 while links count from 0, so the link "0¦1" joins VP_1 and VP_2. The
        // order of the viewports must therefore be kept when writing.
        const TQVString prefix = "VP_" + std::to_string(i + 1) + "->";
        int32_t code = LayoutCodeOf(vp.Rows, vp.Columns);
        // A grid without a code is kept as one tile, as the editor draws it.
        if (code == 0)
            code = 1;
        // Edges are stored as parts of the page and not as pixels: an X1 of 100 on a page 400 wide
        // is written as 0.25. The template thus fits a page image of another size when it is
        // loaded.
        batch.WriteString(section, prefix + "Left", fraction(vp.X1, Working.PageWidth));
        batch.WriteString(section, prefix + "Top", fraction(vp.Y1, Working.PageHeight));
        batch.WriteString(section, prefix + "Bottom", fraction(vp.Y2, Working.PageHeight));
        batch.WriteString(section, prefix + "Right", fraction(vp.X2, Working.PageWidth));
        batch.WriteString(section, prefix + "ShowScout", flag(vp.ShowScout));
        batch.WriteString(section, prefix + "ShowScale", flag(vp.ShowScale));
        batch.WriteString(section, prefix + "ShowText", flag(vp.ShowText));
        batch.WriteString(section, prefix + "ShowAnnotations", "1");
        batch.WriteString(section, prefix + "ShowOrientation", flag(vp.ShowOrientation));
        batch.WriteString(section, prefix + "ShowPalette", "0");
        batch.WriteInteger(section, prefix + "Orientation", code);
    }
}

// Meant for a section that is free, as btnSaveClick gets it from FindFreeTemplateSection. It
// erases nothing, so viewport keys with higher numbers already in the section would stay beside
// the new ones.
bool TNEWCUSTOMVIEWPORT::WriteTemplate(const TQVString& section)
{
    const TQVString path = templateIniPath();
    if (section.empty() || !templateFileUsable(path)) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: the template \"" << Working.Name << "\" is not written");
        return false;
    }
    // All keys in one replacement of the file: a failed write leaves no
    // half-written section that would be read as a template.
    TIniFileBatch batch(path);
    try {
        writeTemplateInto(batch, section);
        batch.Commit();
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: " << section << " could not be written: " << e.what());
        return false;
    }
    return true;
}

bool TNEWCUSTOMVIEWPORT::replaceTemplate(const TQVString& name)
{
    const TQVString path = templateIniPath();
    if (!templateFileUsable(path))
        return false;
    const TQVString old = sectionNamed(TIniFile(path), name);
    // The lowest free number may differ from the old one: if VORLAGE_5 is replaced while 3 is the
    // lowest free number, the template moves to VORLAGE_3; if 0 to 4 are taken, it gets 5 again.
    const TQVString section = freeTemplateSection(old);
    if (section.empty())
        return false;
    // The old section goes and the new one comes in the same replacement of
    // the file: a failed write keeps the old template.
    TIniFileBatch batch(path);
    try {
        // Queued before the new keys because both may use the same section. Replacing eight
        // viewports by three would otherwise leave VP_4 to VP_8 behind.
        if (!old.empty())
            batch.EraseSection(old);
        writeTemplateInto(batch, section);
        batch.Commit();
    } catch (const EIniFileException& e) {
        QV_LOG(QV_LOG_ERROR, "vorlagen.ini: \"" << name << "\" could not be replaced: " << e.what());
        return false;
    }
    return true;
}

// Used when saving; the two methods below turn the code back into a grid when loading. A code
// without a grid shows there as a row or column count of 0 or less, which LoadTemplate replaces by
// 1 x 1.
int32_t TNEWCUSTOMVIEWPORT::LayoutCodeOf(int32_t rows, int32_t columns)
{
    return TemplateLayoutCodeOf(rows, columns);
}

int32_t TNEWCUSTOMVIEWPORT::RowsOfLayoutCode(int32_t code)
{
    return TemplateRowsOfLayoutCode(code);
}

int32_t TNEWCUSTOMVIEWPORT::ColumnsOfLayoutCode(int32_t code)
{
    return TemplateColumnsOfLayoutCode(code);
}

float TNEWCUSTOMVIEWPORT::RelativePosition(float a, float b)
{
    // A page without width or height gives 0 instead of a division by zero.
    if (b == 0)
        return 0;
    return a / b;
}
