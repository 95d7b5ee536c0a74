#pragma once
// The text-overlay layout editor ("Viewport Overlay"): the user picks a layout
// of IODOverlay.ini by name, sets its grid and font, adds header values to a
// square preview, places them with the mouse, styles them, and saves the
// layout as a section of the local file or deletes a section. A tool form:
// made hidden at start-up (the process entry makes a second one), never
// freed, shown by the menu band. GUI thread only.

#include "OverlayLayout.h"
#include "TForm.h"
#include "TQVString.h"
#include "TemplateEditorControls.h"
#include "WinWindows.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class QFontComboBox;
class TCheckBox;
class TEdit;
class TImage;
class TPanel;
class TRadioButton;
class TVistaOptik;
class TzColorBtn;
class TzComboBox;

class TNEWCUSTOMOVERLAY : public TForm
{
public:
    explicit TNEWCUSTOMOVERLAY(QWidget* parent = nullptr);
    ~TNEWCUSTOMOVERLAY() override;

    // The layout being edited: what the preview shows and what is saved.
    OverlayLayout Working;
    int32_t GridColumns = 30;
    int32_t GridRows = 30;
    int32_t SelectedEntry = -1;
    bool Pressed = false;
    bool Dragging = false;
    QPoint PressPosition;
    bool Filling = false;
    // The user changed the font size since the layout was loaded: the saved
    // layout then takes FontSize, not FontEnlarge.
    bool FontSizeTyped = false;
    // The layout loaded last had FontEnlarge (a new layout counts as having
    // it, with the hidden field's "0").
    bool FontEnlargeLoaded = true;

    TEdit* edSetXRes = nullptr;
    TEdit* edSetYRes = nullptr;
    QFontComboBox* FontBox = nullptr;
    TEdit* edFontSize = nullptr;
    TEdit* edFontEnlarge = nullptr;
    TEdit* edSetName = nullptr;
    TzComboBox* cbbLoadTName = nullptr;
    TzColorBtn* btnSave = nullptr;
    TzColorBtn* btnTDel = nullptr;
    TEdit* edGruppe = nullptr;
    TEdit* edElement = nullptr;
    TEdit* edDesc = nullptr;
    TEdit* edPrefix = nullptr;
    TCheckBox* cbFontBold = nullptr;
    TCheckBox* cbFontUnderlined = nullptr;
    TCheckBox* cbFontItalic = nullptr;
    TCheckBox* cbFontStrikeOut = nullptr;
    TRadioButton* rbIsInt = nullptr;
    TRadioButton* rbIsString = nullptr;
    TRadioButton* rbIsDate = nullptr;
    TRadioButton* rbIsTime = nullptr;
    TzColorBtn* btnAddTag = nullptr;
    TzColorBtn* btnDelTag = nullptr;
    TPanel* PreviewPanel = nullptr;
    TImage* PreviewImage = nullptr;
    TVistaOptik* Skin = nullptr;
    // The controls stretched to their texts at the program's text size.
    std::unique_ptr<EditorTextFit> TextFit;

    void FormShow();
    void SetGrid();
    void SetFont();
    void LoadLayout();
    void StoreFields();
    void AddEntry();
    void DeleteEntry();
    void SaveLayout();
    void DeleteLayout();
    void PreviewMouseDown(Qt::MouseButton button, int32_t x, int32_t y);
    void PreviewMouseMove(Qt::MouseButtons buttons, int32_t x, int32_t y);
    void PreviewMouseUp(Qt::MouseButton button, int32_t x, int32_t y);

    // Silver, then the grid lines.
    void DrawGrid();
    // The labels of the used entries.
    void DrawTexts();
    // The fields of the entry (or, for -1, cleared).
    void FillTagFields(int32_t entry);
    // The number of used entries (up to the first whose group or element is 0).
    int32_t UsedEntries() const;
    // The box the entry's label covers in the preview, as picking measures it.
    QRect EntryBox(int32_t entry) const;

    HWND Handle() const { return m_handle; }

private:
    // The silver preview with the grid lines of that many columns and rows.
    static void paintGrid(QImage& preview, int32_t columns, int32_t rows);
    void refillLayoutList();
    void message(const TQVString& text, const TQVString& caption, uint32_t flags);
    int ask(const TQVString& text, const TQVString& caption);
    void showTagFormatMessage(const TQVString& first);

    HWND m_handle = nullptr;
};

extern TNEWCUSTOMOVERLAY* NEWCUSTOMOVERLAY;
