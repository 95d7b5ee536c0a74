#pragma once
// The print page template editor ("Vorlagen Editor"): the user draws viewport
// rectangles on a scaled page snapped to a grid, gives each a tile layout and
// display switches, links viewports, and saves, loads and deletes templates
// of vorlagen.ini. A tool form: made hidden at start-up (the process entry
// makes a second one), never freed, shown by the menu band. GUI thread only.

#include "TForm.h"
#include "TQVString.h"
#include "TemplateEditorControls.h"
#include "WinWindows.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

class DeviceContext;
class TCheckBox;
class TEdit;
class TImage;
class TIniFileBatch;
class TPanel;
class TRadioButton;
class TVistaOptik;
class TzColorBtn;
class TzComboBox;

// One viewport the editor drew: its rectangle in pixels of the page image
// (X1 <= X2, Y1 <= Y2), its switches and its tile grid.
struct TemplateViewportDraft
{
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    bool ShowScout = false;
    bool ShowScale = false;
    bool ShowText = false;
    bool ShowOrientation = false;
    int32_t Rows = 1;
    int32_t Columns = 1;
};

// The template being edited.
struct TemplateDraft
{
    TQVString Name;
    int32_t PageWidth = 0;   // the page image in pixels; narrower than high is portrait
    int32_t PageHeight = 0;
    int32_t GridColumns = 20;
    int32_t GridRows = 28;
    std::vector<TQVString> Links;  // "A¦B", viewport positions from 0
    std::vector<TemplateViewportDraft> Viewports;
};

class TNEWCUSTOMVIEWPORT : public TForm
{
public:
    explicit TNEWCUSTOMVIEWPORT(QWidget* parent = nullptr);
    ~TNEWCUSTOMVIEWPORT() override;

    // The editor's working template, which WriteTemplate saves.
    TemplateDraft Working;

    // The editor's own state beside it.
    int32_t SelectedIndex = -1;        // the selected viewport, -1 for none
    int32_t PendingLinkStart = -1;     // list position of a link's first right click
    QPoint PressPoint{-1, -1};         // where a new rectangle starts; (-1, -1) for none
    QRect LastRubberBand;              // the band drawn last while the mouse moves
    bool Filling = false;              // the controls are being set from a viewport
    bool Loading = false;              // a template is being loaded: no grid reset

    // The controls.
    TRadioButton* rbPor = nullptr;
    TRadioButton* rbLan = nullptr;
    TEdit* edSetXRes = nullptr;
    TEdit* edSetYRes = nullptr;
    TEdit* edSetName = nullptr;
    TzColorBtn* btnSave = nullptr;
    TzComboBox* cbbLoadTName = nullptr;
    TzColorBtn* btnTDel = nullptr;
    TCheckBox* cbShowScale = nullptr;
    TCheckBox* cbShowText = nullptr;
    TCheckBox* cbShowOrientation = nullptr;
    TzComboBox* cbbOrientation = nullptr;
    TzColorBtn* btnVPDel = nullptr;
    TPanel* PagePanel = nullptr;
    // The controls stretched to their texts at the program's text size.
    std::unique_ptr<EditorTextFit> TextFit;
    TImage* PageImage = nullptr;
    TVistaOptik* Skin = nullptr;

    // Handlers.
    void FormShow();
    void RadioButtonPortraetClick();
    void RadioButtonLandscapeClick();
    void ResolutionChange();
    void ViewportSettingsChange();
    void LoadTemplate();
    void btnSaveClick();
    void btnTDelClick();
    void btnVPDelClick();
    void PageMouseDown(Qt::MouseButton button, int32_t x, int32_t y);
    void PageMouseMove(int32_t x, int32_t y);
    void PageMouseUp(Qt::MouseButton button, int32_t x, int32_t y);

    // Inner operations.
    void SetPageOrientation(int32_t orientation);  // 1 portrait, 2 landscape
    void DrawGrid();
    // False (with a message) when the template holds as many viewports as a
    // template can keep.
    bool AddViewport(QPoint from, QPoint to);
    void DrawViewports();
    // End 1 (before the last "¦") or 2 (after it) of a link; 0 without "¦".
    static int32_t ParseLinkEnd(const TQVString& link, int32_t end);
    TemplateViewportDraft* SelectedViewport();
    int32_t SelectViewportAt(int32_t x, int32_t y);
    void SelectViewportIndex(int32_t index);
    void ApplyResolution();
    void ResetTemplate();
    void LoadScoutLinks(const TQVString& links);
    int32_t ListedRows() const;
    int32_t ListedColumns() const;
    // The snapped rectangle of two points (grow: the rubber band's one pixel
    // more at the larger edges).
    QRect SnapRectangle(QPoint from, QPoint to, bool grow) const;
    // The grid's cell size as the page is drawn with it (32-bit floats).
    float CellWidth() const;
    float CellHeight() const;

    HWND Handle() const { return m_handle; }

    // Whether a section VORLAGE_0 to VORLAGE_99 has this Name (case matters).
    bool TemplateNameExists(const TQVString& name);
    // Erases the first section VORLAGE_0 to VORLAGE_99 with this Name.
    void EraseTemplateSection(const TQVString& name);
    // "VORLAGE_" + the lowest number no section of the file takes (the
    // number behind a section's first "_"); empty when all of 0 to 99 are
    // taken: the save must then be refused, since writing into a taken
    // section would mix two templates.
    TQVString FindFreeTemplateSection();
    // Writes the working template into the section: header keys, then
    // eleven keys per viewport (at most 49). Keys already there keep their
    // place. False, with an ERROR line, when nothing or not all could be
    // written.
    bool WriteTemplate(const TQVString& section);

    // The viewer's tile layout code of rows x columns, 0 for none.
    static int32_t LayoutCodeOf(int32_t rows, int32_t columns);
    static int32_t RowsOfLayoutCode(int32_t code);
    static int32_t ColumnsOfLayoutCode(int32_t code);
    // a / b as a 32-bit float; 0 when b is 0.
    static float RelativePosition(float a, float b);

private:
    TQVString templateIniPath() const;
    // The lowest section number free once `erased` is gone; empty when none.
    TQVString freeTemplateSection(const TQVString& erased);
    // The template's keys into the batch.
    void writeTemplateInto(TIniFileBatch& batch, const TQVString& section);
    // Erases the section of that name and writes the template into the lowest
    // free one in one replacement of the file; false when nothing was written.
    bool replaceTemplate(const TQVString& name);
    void fillPage();
    // The new template on a portrait page, as SetPageOrientation(1) leaves
    // it, the page's picture drawn when it is first shown or looked at.
    void placeFirstPage();
    // Where the page of that orientation lies on its panel.
    QRect pagePlace(int32_t orientation) const;
    // The new template's fields, and the grid read from its fields: what
    // ResetTemplate and ApplyResolution set before they draw.
    void clearTemplate();
    void readResolution();
    // The grid lines of that many cells of that size.
    static void paintGrid(QImage& page, int32_t columns, int32_t rows, double cellWidth, double cellHeight);
    // The number at that place of the layout list's text "C x R".
    int32_t listedLayoutNumber(size_t at) const;
    // Swaps the grid fields (the grid turns with the page) and sets the page.
    void turnPage(int32_t orientation);
    void refillTemplateList();
    void fillControlsFromViewport(const TemplateViewportDraft& viewport);
    void drawLinks(DeviceContext* dc);
    void message(const TQVString& text, const TQVString& caption, uint32_t flags);
    int ask(const TQVString& text, const TQVString& caption);

    HWND m_handle = nullptr;
};

extern TNEWCUSTOMVIEWPORT* NEWCUSTOMVIEWPORT;
