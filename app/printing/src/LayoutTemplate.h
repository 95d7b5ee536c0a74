#pragma once
// Print page layout templates as read from vorlagen.ini: whether the page
// stands upright and where on it up to 49 viewports lie, each as fractions
// of the page with a tile layout and display switches. The controller form
// keeps a table of 100 of them; the print window and the template editor
// read it.

#include "TQVString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct LayoutTemplateVP
{
    float Left = 0;      // fractions of the page width or height, 0 to 1
    float Top = 0;
    float Bottom = 0;
    float Right = 0;
    uint8_t ShowScout = 0;
    uint8_t ShowScale = 0;
    uint8_t ShowText = 0;
    uint8_t ShowAnnotations = 0;
    uint8_t ShowOrientation = 0;
    uint8_t ShowPalette = 0;
    int32_t Orientation = 0;   // the viewer's tile layout code
    int32_t WindowNumber = 0;  // 1000 + position of the entry's last key in its section
};

struct LayoutTemplate
{
    // Entries 0 to 49 by the number of the file's VP_ keys; users read 1 to 49.
    static constexpr int32_t MaxViewports = 50;
    static constexpr size_t NameCharacters = 254;
    static constexpr size_t ScoutLinksCharacters = 1023;

    TQVString Name;         // empty: the record is not in use
    TQVString Image;
    int32_t Alignment = 0;  // 1 portrait, any other value landscape
    int32_t ClippingX = 0;  // the editor's grid columns
    int32_t ClippingY = 0;  // and rows
    TQVString ScoutLinks;   // "A¦B;" items, A and B viewport positions from 0
    LayoutTemplateVP Viewports[MaxViewports] = {};

    // The entries users take: 1, 2, ... up to the first whose four edges
    // are all 0, at most 49.
    int32_t ViewportCount() const;
};

// The controller form's table. The records in use come first; the first
// record with an empty name ends them.
struct LayoutTemplateTable
{
    static constexpr int32_t MaxTemplates = 100;

    LayoutTemplate Templates[MaxTemplates] = {};

    // The names of the records in use, in table order: a name's place in a
    // list is its record's index.
    std::vector<TQVString> Names() const;
};

// "VORLAGE_" + number.
TQVString TemplateSectionName(int32_t number);

// The first maxCharacters characters of UTF-8 text, never cutting inside a
// character (a stray byte counts as one character).
TQVString CutTemplateText(std::string_view text, size_t maxCharacters);

// The class library's float text: the general form with at most 15
// significant digits ("0.498891353607178", "1E-5", "12"), with the decimal
// separator given.
TQVString TemplateFloatText(double value, const TQVString& separator);

// A decimal template value written with "." or ",": the whole text must be a
// number, else the default.
double ParseTemplateDecimal(const TQVString& text, double def);

// The decimal separator of the user's regional settings as captured when
// the application started; "." without an application.
TQVString TemplateDecimalSeparator();

// The viewer's tile layout codes that templates use and their rows x columns
// of tiles; 0 for a pair or a code outside the table.
int32_t TemplateLayoutCodeOf(int32_t rows, int32_t columns);
int32_t TemplateRowsOfLayoutCode(int32_t code);
int32_t TemplateColumnsOfLayoutCode(int32_t code);
