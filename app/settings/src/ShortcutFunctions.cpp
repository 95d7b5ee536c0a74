/*
 * Holds the fixed tables behind the keyboard and mouse assignments and looks up the default of an
 * assignment by its name. ShortcutFunctions describes the keyboard functions; MousePanels,
 * MouseSlots and MouseDefaults describe the mouse groups and are tied together by index only.
 * DefaultShortcutOf searches the keyboard functions first and then the mouse names that
 * MouseAssignmentName composes, so both kinds share one set of names. DefaultMouseTool answers the
 * mouse question directly for a group and slot. The tables are constant and the lookups keep no
 * state.
 */
#include "ShortcutFunctions.h"

#include "ShortCuts.h"

namespace {

using A = ShortcutAction;

// The default tools of the mouse groups in panel order (DEFAULT, STRG,
// SHIFT, ALT, STRG_SHIFT, STRG_ALT), slots in box order; the pointer's
// number stands for no tool.
constexpr MouseTool NoTool = MouseTool::Pointer;
// Read as [panel][slot], with rows in MousePanels order and columns in MouseSlots order;
// reordering one table alone would give tools to the wrong buttons. In the first row column 6 is
// TimerMiddle, hence Cursor3D, while Scroll serves both LeftRight (column 3) and TimerLeftRight
// (column 7). Empty places are written out as NoTool, because an omitted one would silently become
// the tool with the value 0.
constexpr std::array<std::array<MouseTool, MouseSlotCount>, MousePanelCount> MouseDefaults{{
    {MouseTool::DragDrop, MouseTool::Window, MouseTool::Pan, MouseTool::Scroll, NoTool, NoTool,
     MouseTool::Cursor3D, MouseTool::Scroll},
    {MouseTool::MarkImage, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool},
    {MouseTool::MarkRange, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool},
    {MouseTool::Pan, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool},
    {MouseTool::MarkRange, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool},
    {NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool, NoTool},
}};

// The row of a function that selects a mouse tool: the tool's text and band
// command.
constexpr ShortcutFunction toolRow(const char* name, int32_t panel, int32_t line, const char* label,
                                   MouseTool tool, const char* defaultKey = "None")
{
    // Text and command come from the same tool, so a row cannot show one tool and start another.
    // The key stays "None" unless given; only 3D_CURSOR passes one, Strg+O. Rows that need a text
    // of their own, such as MOUSE_RESET with 722, are written out in full.
    return {name, panel, line, label, ToolHintText(tool), defaultKey, A::Command, ToolBandCommand(tool)};
}

} // namespace

const std::array<ShortcutFunction, ShortcutFunctionCount> ShortcutFunctions{{
    // CFG_1: forms and windows
    {"CENTER_WINDOW", 1, 1, "Fensterung", 550, "Strg+Q", A::Command, 250},
    {"VIEWPORT_ORIENTATION", 1, 2, "Viewport/Orientierung", 551, "Strg+W", A::Command, 530},
    {"SLIDE_SHOW", 1, 3, "Slide Show", 30, "None", A::Command, 490},
    {"SCREEN_SETTINGS", 1, 4, "Monitor Einstellungen", 34, "None", A::Command, 390},
    {"MAIN_SETTINGS", 1, 5, "Einstellungen", 37, "None", A::Command, 480},
    {"SHORTCUTS", 1, 6, "Tastaturbelegung", 555, "None", A::Command, 620},
    {"PRINT_IMAGES", 1, 7, "Bilder Drucken", 556, "Strg+P", A::Command, 310},
    {"PRINT_EDITOR", 1, 8, "Druck Layout Editor", 557, "None", A::Command, 510},
    {"ANNOTATION_EDITOR", 1, 9, "Text Annotation Editor", 558, "None", A::Command, 420},
    {"SEND_SC", 1, 10, "Secondary Capture senden", 559, "Strg+N", A::Command, 700},
    {"SEND_ORIGINAL", 1, 11, "Original senden", 560, "Strg+M", A::Command, 710},
    {"KEYWORDS", 1, 12, "Schlagwörter", 562, "None", A::Command, 720},
    {"MOVEMONITOR", 1, 13, "Move Monitor", 561, "None", A::Command, 880},
    {"NEWKVWINDOW", 1, 14, "Neues Devodir Fenster", 0, "Strg+TAB", A::Command, 1490},
    // CFG_2: image orientation and synchronisation
    {"MOUSE_RESET", 2, 1, "Maus Reset", 722, "None", A::Command, ToolBandCommand(MouseTool::Pointer)},
    {"SYNC", 2, 2, "Synchronisieren", 565, "Strg+S", A::Command, 500},
    {"MIRROR_HOR", 2, 3, "Horizontal Spiegeln", 566, "None", A::Command, 280},
    {"MIRROR_VERT", 2, 4, "Vertikal Spiegeln", 567, "None", A::Command, 380},
    {"ROTATE_-90", 2, 5, "-90° Drehen", 568, "Strg+- (ZEHNERTASTATUR)", A::Command, 370},
    {"ROTATE_+90", 2, 6, "+90° Drehen", 569, "Strg++ (ZEHNERTASTATUR)", A::Command, 430},
    {"INVERT", 2, 7, "Invertieren", 611, "Strg+I", A::Command, 340},
    {"EDGE", 2, 0, "Kantenanhebung", 612, "Strg+K", A::None, 0},
    {"EDGE_ADJUST", 2, 0, "Kanten anpassen", ToolHintText(MouseTool::EdgeEnhancement), "None", A::None, 0},
    // CFG_3: annotation and measurement tools
    toolRow("AN_LINE", 3, 1, "Linie zeichnen", MouseTool::Line),
    toolRow("AN_CIRCLE", 3, 2, "Kreis zeichnen", MouseTool::Ellipse),
    toolRow("AN_RECT", 3, 3, "Rechteck zeichnen", MouseTool::Rectangle),
    toolRow("AN_DIST", 3, 4, "Distanz messen", MouseTool::Distance),
    toolRow("AN_DEN_CIRCLE", 3, 5, "Dichte messen (Kreise)", MouseTool::Density),
    {"AN_DEN_DOT", 3, 6, "Dichte messen (Punkt)", 619, "None", A::Command, 610},
    toolRow("AN_TEXT", 3, 7, "Text einfügen", MouseTool::Text),
    toolRow("AN_ARROW", 3, 8, "Pfeil zeichnen", MouseTool::Arrow),
    toolRow("AN_ANGLE", 3, 9, "Winkel messen", MouseTool::Angle),
    toolRow("AN_SELECT", 3, 10, "Annotation wählen", MouseTool::SelectAnnotation),
    {"AN_DELETE", 3, 11, "Annotation löschen", 624, "None", A::Command, 140},
    // CFG_4: display switches
    {"SHOW_MINI_SCOUT", 4, 1, "Scout auf Viewport anzeigen", 574, "None", A::Command, 320},
    {"USE_AS_SCOUT", 4, 2, "Als Scout verwenden", 575, "Alt+S", A::Command, 470},
    {"SCANLINES_ALL", 4, 0, "Scanlines aller Studien", 0, "None", A::Command, 100},
    {"SHOW_ORIENTATION", 4, 3, "Orientierung anzeigen", 122, "None", A::Command, 410},
    {"SHOW_SCALE", 4, 4, "Skalierung anzeigen", 119, "None", A::Command, 460},
    {"SHOW_TEXT", 4, 5, "Beschriftung anzeigen", 120, "None", A::Command, 520},
    {"SHOW_HISTO", 4, 6, "Histogramm anzeigen", 201, "None", A::Command, 300},
    {"SHOW_WEB", 4, 7, "Webportal anzeigen", 39, "Strg+Leertaste", A::Command, 960},
    {"SHOW_PR", 4, 8, "Presentation State anzeigen", 0, "None", A::Command, 1550},
    // CFG_5: zoom, magnifier and pan
    toolRow("LUPE", 5, 1, "Lupe anzeigen", MouseTool::Magnifier),
    {"ZOOM_AUTO", 5, 2, "Zoom automatisch", 595, "None", A::Command, 560},
    {"ZOOM_100", 5, 3, "Zoom auf 100%", 596, "None", A::Command, 550},
    toolRow("ZOOM_IN", 5, 4, "Vergrößern", MouseTool::ZoomIn),
    toolRow("ZOOM_OUT", 5, 5, "Verkleinern", MouseTool::ZoomOut),
    toolRow("ZOOM_IN_OUT", 5, 6, "Zoom dynamisch", MouseTool::ZoomDrag),
    toolRow("PAN", 5, 7, "Bilder verschieben", MouseTool::Pan),
    // CFG_6: MPR
    {"2D_MPR_1", 6, 1, "MPR Layout 1", 601, "F8", A::Command, 970},
    {"2D_MPR_2", 6, 2, "MPR Layout 2", 602, "None", A::Command, 980},
    {"3D_MPR", 6, 3, "3D MPR", 605, "None", A::Command, 780},
    {"2D_MIP", 6, 4, "2D MIP", 606, "None", A::Command, 750},
    {"3D_MIP", 6, 5, "3D MIP", 607, "None", A::Command, 760},
    {"2D_VOL", 6, 6, "2D VOLUME", 608, "None", A::Command, 790},
    {"3D_VOL", 6, 7, "3D VOLUME", 609, "None", A::Command, 800},
    {"CLOSE_MPR", 6, 8, "MPR MIP VOLUME schließen", 610, "F9", A::Command, 810},
    // CFG_7: viewports, series, patients and study
    {"DEL_IMG", 7, 1, "Bild löschen", 723, "Strg+U", A::DeleteActiveImage, 0},
    {"DEL_VP", 7, 2, "Viewport löschen", 724, "Strg+Entf", A::UnLoadSeries, 0},
    {"DEL_ALL_VPS", 7, 3, "Alle VPs löschen", 725, "Strg+D", A::ClearAllViewports, 0},
    {"LOAD_NEXT", 7, 4, "Nächste Serien laden", 726, "BildAb", A::NextSeriesPage, 0},
    {"LOAD_PREV", 7, 5, "Vorherige Serien laden", 727, "BildAuf", A::PreviousSeriesPage, 0},
    {"PAT_NEXT", 7, 6, "Nächster Patient", 728, "+ (ZEHNERTASTATUR)", A::NextPatient, 0},
    {"PAT_PREV", 7, 7, "Vorheriger Patient", 729, "- (ZEHNERTASTATUR)", A::PreviousPatient, 0},
    {"SYNC_POS", 7, 8, "Sync Startpunkt", 730, "Strg+Y", A::Command, 1440},
    {"DICOM_DUMP", 7, 9, "DICOM Dump", 581, "ALT+D", A::Command, 900},
    toolRow("3D_CURSOR", 7, 10, "3D Cursor", MouseTool::Cursor3D, "Strg+O"),
    {"BEFUNDET", 7, 11, "Schlagwort \"Befundet\" setzen", 731, "F10", A::MarkStudyReported, 0},
    {"ANNOSIM", 7, 0, "Annotation Sim anzeigen (hidden)", 0, "Strg+Alt+Umsch+A", A::Command, 1300},
    {"PALANZ", 7, 0, "Palette anzeigen (hidden)", 0, "Strg+Alt+Umsch+P", A::Command, 1310},
    {"MESSANZ", 7, 0, "Messung anzeigen  (hidden)", 0, "Strg+Alt+Umsch+M", A::Command, 1540},
    // CFG_8: monitor and viewport layouts
    {"SCREEN_1X1", 8, 1, "Monitoraufteilung 1X1", 732, "F1", A::MonitorLayout, 0},
    {"SCREEN_2X1", 8, 2, "Monitoraufteilung 2X1", 733, "F2", A::MonitorLayout, 1},
    {"SCREEN_1X2", 8, 3, "Monitoraufteilung 1X2", 734, "F3", A::MonitorLayout, 2},
    {"SCREEN_2X2", 8, 4, "Monitoraufteilung 2X2", 735, "F4", A::MonitorLayout, 3},
    {"SCREEN_3X2", 8, 5, "Monitoraufteilung 3X2", 736, "F5", A::MonitorLayout, 6},
    {"SCREEN_2X3", 8, 6, "Monitoraufteilung 2X3", 737, "F6", A::MonitorLayout, 7},
    {"SCREEN_3X3", 8, 7, "Monitoraufteilung 3X3", 738, "F7", A::MonitorLayout, 8},
    {"VIEWPORT_1X1", 8, 8, "Viewporteinteilung 1X1", 739, "Strg+1", A::TileLayout, 1},
    {"VIEWPORT_2X1", 8, 9, "Viewporteinteilung 2X1", 740, "Strg+2", A::TileLayout, 2},
    {"VIEWPORT_1X2", 8, 10, "Viewporteinteilung 1X2", 741, "Strg+3", A::TileLayout, 3},
    {"VIEWPORT_2X2", 8, 11, "Viewporteinteilung 2X2", 742, "Strg+4", A::TileLayout, 5},
    {"VIEWPORT_3X2", 8, 12, "Viewporteinteilung 3X2", 743, "Strg+5", A::TileLayout, 6},
    {"VIEWPORT_4X2", 8, 13, "Viewporteinteilung 4X2", 744, "Strg+6", A::TileLayout, 7},
    {"VIEWPORT_4X3", 8, 14, "Viewporteinteilung 4X3", 745, "Strg+7", A::TileLayout, 8},
    {"VIEWPORT_5X4", 8, 15, "Viewporteinteilung 5X4", 746, "Strg+8", A::TileLayout, 9},
    // CFG_9: window presets
    {"CW_Default_1", 9, 1, "Center Window Default 1", 747, "ALT+1", A::StandardPreset, 0},
    {"CW_Default_2", 9, 2, "Center Window Default 2", 748, "ALT+2", A::StandardPreset, 1},
    {"CW_Default_3", 9, 3, "Center Window Default 3", 749, "ALT+3", A::StandardPreset, 2},
    {"CW_Default_4", 9, 4, "Center Window Default 4", 750, "ALT+4", A::StandardPreset, 3},
    {"CW_Default_5", 9, 5, "Center Window Default 5", 751, "ALT+5", A::StandardPreset, 4},
    {"CW_Default_6", 9, 6, "Center Window Default 6", 752, "ALT+6", A::StandardPreset, 5},
    {"CW_Default_7", 9, 7, "Center Window Default 7", 753, "ALT+7", A::StandardPreset, 6},
    {"CW_Default_8", 9, 8, "Center Window Default 8", 754, "ALT+8", A::StandardPreset, 7},
    {"CW_Default_9", 9, 9, "Center Window Default 9", 755, "ALT+9", A::StandardPreset, 8},
    {"CW_Original_1", 9, 10, "Original Fensterung 1", 756, "ALT+0", A::OriginalWindow, 0},
    {"CW_Original_2", 9, 11, "Original Fensterung 2", 757, "None", A::OriginalWindow, 1},
    {"CW_Original_3", 9, 12, "Original Fensterung 3", 758, "None", A::OriginalWindow, 2},
    // CFG_10: mammography hangings
    {"MAMMO_VOR", 10, 1, "Mammo  CC && MLO + Voraufnahmen", 586, "None", A::Command, 1070},
    {"MAMMO_CC_MLO", 10, 6, "Mammo  CC && MLO Übersicht", 587, "None", A::Command, 990},
    {"MAMMO_CC", 10, 7, "Mammo CC", 588, "None", A::Command, 1000},
    {"MAMMO_MLO", 10, 8, "Mammo MLO", 589, "None", A::Command, 1010},
    {"MAMMO_CC_100", 10, 11, "Mammo CC 100%", 590, "None", A::Command, 1030},
    {"MAMMO_MLO_100", 10, 12, "Mammo MLO 100%", 591, "None", A::Command, 1040},
    {"MAMMO_PREV", 10, 13, "Mammo - Vorheriges Layout", 592, "F11", A::Command, 1080},
    {"MAMMO_NEXT", 10, 14, "Mammo - Nächstes Layout", 593, "F12", A::Command, 1020},
    {"MAMMO_CCR_VOR", 10, 2, "Mammo  CC Rechts - Voraufnahmen", 940, "None", A::Command, 1330},
    {"MAMMO_CCL_VOR", 10, 3, "Mammo  CC Links - Voraufnahmen", 941, "None", A::Command, 1340},
    {"MAMMO_MLOR_VOR", 10, 4, "Mammo  MLO Rechts - Voraufnahmen", 942, "None", A::Command, 1350},
    {"MAMMO_MLOL_VOR", 10, 5, "Mammo  MLO Links - Voraufnahmen", 943, "None", A::Command, 1360},
    {"MAMMO_MLOCC_R", 10, 9, "Mammo MLO und CC Rechts", 1110, "None", A::Command, 1500},
    {"MAMMO_MLOCC_L", 10, 10, "Mammo MLO und CC Links", 1111, "None", A::Command, 1510},
}};

// A row carries no panel number, so its position is all that identifies it, and inserting or
// moving one shifts those after it. The ten rows equal in number the panels 1 to 10 of
// ShortcutFunctions.
const std::array<KeyboardPanelInfo, KeyboardPanelCount> KeyboardPanels{{
    {6, "H"},
    {7, "B"},
    {508, "M"},
    {10, "A"},
    {11, "Z"},
    {509, "V"},
    {720, "O"},
    {3, "T"},
    {550, "CW"},
    {510, "Ma"},
}};

// The order must match the rows of MouseDefaults, because DefaultMouseTool finds the group here
// and uses the same index there. The group word is part of the assignment name: if "STRG" were
// changed, DefaultShortcutOf would no longer recognise the old names.
const std::array<MousePanelInfo, MousePanelCount> MousePanels{{
    {BindingGroup::Default, "DEFAULT", 964, "", "CB_"},
    {BindingGroup::Strg, "STRG", 965, "CTRL + ", "CB_St"},
    {BindingGroup::Shift, "SHIFT", 966, "SHIFT + ", "CB_Sh"},
    {BindingGroup::Alt, "ALT", 967, "ALT + ", "CB_Al"},
    {BindingGroup::StrgShift, "STRG_SHIFT", 968, "CTRL + SHIFT + ", "CB_CS"},
    {BindingGroup::StrgAlt, "STRG_ALT", 969, "CTRL + ALT + ", "CB_CA"},
}};

// The order must match the columns of MouseDefaults. Slots are found by searching this list, so
// the numeric values of BindingSlot do not matter here.
const std::array<BindingSlot, MouseSlotCount> MouseSlots{{
    BindingSlot::Left,
    BindingSlot::Right,
    BindingSlot::Middle,
    BindingSlot::LeftRight,
    BindingSlot::TimerLeft,
    BindingSlot::TimerRight,
    BindingSlot::TimerMiddle,
    BindingSlot::TimerLeftRight,
}};

// Both arguments are positions in MousePanels and MouseSlots, not enum values. Panel 4 with slot 0
// gives "M_MOUSE_STRG_SHIFT_" followed by the key suffix of Left.
TQVString MouseAssignmentName(size_t panel, size_t slot)
{
    // A position past either table gives an empty name instead of a read beyond the array; a
    // negative number turned into size_t is caught here as well.
    if (panel >= MousePanelCount || slot >= MouseSlotCount)
        return {};
    return TQVString("M_MOUSE_") + MousePanels[panel].GroupWord + "_" + MouseBindingTable::KeySuffix(MouseSlots[slot]);
}

// Turns group and slot into table positions by searching, then reads the tool there: Strg with
// Left is row 1, column 0, which gives MarkImage.
MouseTool DefaultMouseTool(BindingGroup group, BindingSlot slot)
{
    for (size_t p = 0; p < MousePanelCount; ++p) {
        if (MousePanels[p].Group != group)
            continue;
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            if (MouseSlots[s] == slot)
                return MouseDefaults[p][s];
        }
    }
    // Reached when the group or the slot is not in the tables. The caller gets the same Pointer as
    // for a listed slot without a tool and cannot tell the two apart.
    return NoTool;
}

// The meaning of the result depends on the name: a shortcut code for a keyboard function, a tool
// number for a mouse assignment. "CLOSE_MPR" gives the code of F9, while the name for SHIFT with
// Left gives the number of MarkRange.
int32_t DefaultShortcutOf(const TQVString& name)
{
    for (const ShortcutFunction& function : ShortcutFunctions) {
        // "None" goes through the conversion like any other key text; there is no special case for
        // it here.
        if (name == function.Name)
            return TextToShortCut(function.DefaultKey);
    }
    // Composes each mouse name afresh, up to 6 x 8 = 48 per call, so no second list of names has
    // to be kept in step with the tables. Both indices stay in range, so the empty name never
    // takes part in the comparison.
    for (size_t p = 0; p < MousePanelCount; ++p) {
        for (size_t s = 0; s < MouseSlotCount; ++s) {
            if (name == MouseAssignmentName(p, s))
                return ToolNumber(MouseDefaults[p][s]);
        }
    }
    // A name found in neither part gives 0, and nothing is logged.
    return 0;
}
