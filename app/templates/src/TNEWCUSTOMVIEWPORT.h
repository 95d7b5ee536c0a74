#pragma once
// The viewport template editor. The process entry makes one at start-up into
// NEWCUSTOMVIEWPORT. Its working template and the file operations on
// vorlagen.ini are built; the form around them is not yet.

#include "TForm.h"
#include "TQVString.h"

#include <cstdint>
#include <vector>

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

    // The editor's working template, which WriteTemplate saves.
    TemplateDraft Working;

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
};

extern TNEWCUSTOMVIEWPORT* NEWCUSTOMVIEWPORT;
