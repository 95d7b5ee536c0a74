#pragma once
// The mouse tools of the viewer windows, each named once: its number, the
// menu band command that selects it with the numbered text that names that
// command's button (the band, the side panel, the tool catalogue and the
// shortcut form show the pair), and what a press with it draws. The other
// tables of the program take their tool entries from here.
//
// A tool number is kept in the settings (the mouse bindings) and is the type
// code of the annotations the tool draws, which files and peers keep: the
// numbers never change. Any other number is a tool without a row, stored as
// it is and drawing nothing.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>

enum class MouseTool : int32_t {
    DefaultCursor = -2, // not a tool: the standard arrow on the given control only
    HiddenCursor = -1,  // not a tool: hides the pointer, the current tool stays
    Pointer = 0,        // only the pointer lets the plain left button's binding act
    ZoomIn = 1,
    ZoomOut = 2,
    Pan = 3,
    Line = 4,
    Ellipse = 5,
    Rectangle = 6,
    Distance = 7,
    Text = 8,
    Arrow = 9,
    Angle = 10,
    Density = 11,
    ZoomDrag = 12,
    Magnifier = 13,
    EdgeEnhancement = 14,
    Cursor3D = 15, // point navigation
    MprFirst = 16, // 16 to 19: the kinds of cut line of the reconstruction
    MprSecond = 17,
    MprCutLine = 18,
    MprLast = 19,
    Area = 20,
    ExportRegion = 21,
    DeleteAnnotation = 22,
    Scroll = 23,
    Window = 24,   // window centre and width
    DragDrop = 25, // carries the viewport's series to another viewport
    MarkImage = 26,
    MarkRange = 27,
    SelectAnnotation = 50,
};

// The number as settings, logs and annotation type codes keep it.
constexpr int32_t ToolNumber(MouseTool tool)
{
    return static_cast<int32_t>(tool);
}
// The tool of a stored number; a number without a row stays what it is.
constexpr MouseTool ToolOfNumber(int32_t number)
{
    return static_cast<MouseTool>(number);
}
// Writes the number.
std::ostream& operator<<(std::ostream& out, MouseTool tool);

// What a press with the tool starts on the image.
enum class ToolDrawing : uint8_t {
    Nothing,     // no annotation tool
    Shape,       // two points, the second following the pointer
    Text,        // a text at its anchor point
    Measurement, // two points whose drawing measures (distance, density)
    Angle,       // two legs from the vertex: the first press sets two points there
    Outline,     // a polygon from its first vertex, measured when it closes
    CutLine,     // the drag image only: the reconstruction owns its cut lines
    Grab,        // takes the annotation under the pointer, or one of its points
};

struct MouseToolRow {
    MouseTool Tool;
    // The band command that selects the tool, and the numbered text that
    // names the command's button (0: none).
    int32_t BandCommand;
    int32_t HintText;
    ToolDrawing Draws;
    // What the log calls an annotation the tool drew (null: "annotation").
    const char* AnnotationName;
};

// clang-format off
inline constexpr auto MouseToolRows = std::to_array<MouseToolRow>({
    // The band's "normal cursor" resets the tool.
    {MouseTool::Pointer,          260,  564, ToolDrawing::Nothing,     nullptr},
    {MouseTool::ZoomIn,           570,  597, ToolDrawing::Nothing,     nullptr},
    {MouseTool::ZoomOut,          590,  598, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Pan,              400,  600, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Line,             170,  614, ToolDrawing::Shape,       "line"},
    {MouseTool::Ellipse,          130,  615, ToolDrawing::Shape,       "ellipse"},
    {MouseTool::Rectangle,        180,  616, ToolDrawing::Shape,       "rectangle"},
    {MouseTool::Distance,         160,  617, ToolDrawing::Measurement, "distance"},
    {MouseTool::Text,             200,  620, ToolDrawing::Text,        "text"},
    {MouseTool::Arrow,            120,  621, ToolDrawing::Shape,       "arrow"},
    {MouseTool::Angle,            110,  622, ToolDrawing::Angle,       "angle"},
    {MouseTool::Density,          150,  618, ToolDrawing::Measurement, "density"},
    {MouseTool::ZoomDrag,         650,  599, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Magnifier,        680,  594, ToolDrawing::Nothing,     nullptr},
    {MouseTool::EdgeEnhancement,  740,  613, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Cursor3D,         930,  582, ToolDrawing::Nothing,     nullptr},
    {MouseTool::MprFirst,         0,    0,   ToolDrawing::CutLine,     "MPR control"},
    {MouseTool::MprSecond,        0,    0,   ToolDrawing::CutLine,     "MPR control"},
    {MouseTool::MprCutLine,       1180, 0,   ToolDrawing::CutLine,     "MPR control"},
    {MouseTool::MprLast,          0,    0,   ToolDrawing::CutLine,     "MPR control"},
    {MouseTool::Area,             1260, 937, ToolDrawing::Outline,     "area"},
    {MouseTool::ExportRegion,     1270, 938, ToolDrawing::Shape,       "export region"},
    {MouseTool::DeleteAnnotation, 1290, 626, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Scroll,           1420, 961, ToolDrawing::Nothing,     nullptr},
    {MouseTool::Window,           1410, 960, ToolDrawing::Nothing,     nullptr},
    {MouseTool::DragDrop,         1430, 962, ToolDrawing::Nothing,     nullptr},
    {MouseTool::MarkImage,        0,    0,   ToolDrawing::Nothing,     nullptr},
    {MouseTool::MarkRange,        0,    0,   ToolDrawing::Nothing,     nullptr},
    {MouseTool::SelectAnnotation, 190,  623, ToolDrawing::Grab,        nullptr},
});
// clang-format on

// The tool's row; null for a number without one (the two cursor numbers
// included).
constexpr const MouseToolRow* FindMouseToolRow(MouseTool tool)
{
    for (const MouseToolRow& row : MouseToolRows) {
        if (row.Tool == tool)
            return &row;
    }
    return nullptr;
}

// The tool a band command selects; none for a command of no tool.
constexpr std::optional<MouseTool> ToolOfBandCommand(int32_t command)
{
    for (const MouseToolRow& row : MouseToolRows) {
        if (command != 0 && row.BandCommand == command)
            return row.Tool;
    }
    return std::nullopt;
}

// The band command that selects the tool and its button's text (0: none).
constexpr int32_t ToolBandCommand(MouseTool tool)
{
    const MouseToolRow* row = FindMouseToolRow(tool);
    return row != nullptr ? row->BandCommand : 0;
}
constexpr int32_t ToolHintText(MouseTool tool)
{
    const MouseToolRow* row = FindMouseToolRow(tool);
    return row != nullptr ? row->HintText : 0;
}

// What a press with the tool starts; Nothing for a number without a row.
constexpr ToolDrawing DrawingOf(MouseTool tool)
{
    const MouseToolRow* row = FindMouseToolRow(tool);
    return row != nullptr ? row->Draws : ToolDrawing::Nothing;
}

// Whether an annotation of the type code (the number of the tool that drew
// it) carries measured values: a distance, an angle, a density or an area.
constexpr bool IsMeasurementType(int32_t type)
{
    switch (DrawingOf(ToolOfNumber(type))) {
    case ToolDrawing::Measurement:
    case ToolDrawing::Angle:
    case ToolDrawing::Outline:
        return true;
    default:
        return false;
    }
}
