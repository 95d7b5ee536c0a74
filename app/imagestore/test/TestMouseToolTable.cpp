// The table of the mouse tools: the numbers the settings, the annotation
// type codes and the peers keep, one row per tool, one tool per band command,
// and the annotation names and measurements it decides.

#include "BQVAnnotation.h"
#include "LogNames.h"
#include "MouseToolTable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

TEST(MouseToolTable, TheNumbersAreTheOnesSettingsAndAnnotationsKeep)
{
    struct Case {
        MouseTool Tool;
        int32_t Number;
    };
    const Case cases[] = {
        {MouseTool::DefaultCursor, -2}, {MouseTool::HiddenCursor, -1},  {MouseTool::Pointer, 0},
        {MouseTool::ZoomIn, 1},         {MouseTool::ZoomOut, 2},        {MouseTool::Pan, 3},
        {MouseTool::Line, 4},           {MouseTool::Ellipse, 5},        {MouseTool::Rectangle, 6},
        {MouseTool::Distance, 7},       {MouseTool::Text, 8},           {MouseTool::Arrow, 9},
        {MouseTool::Angle, 10},         {MouseTool::Density, 11},       {MouseTool::ZoomDrag, 12},
        {MouseTool::Magnifier, 13},     {MouseTool::EdgeEnhancement, 14}, {MouseTool::Cursor3D, 15},
        {MouseTool::MprFirst, 16},      {MouseTool::MprSecond, 17},     {MouseTool::MprCutLine, 18},
        {MouseTool::MprLast, 19},       {MouseTool::Area, 20},          {MouseTool::ExportRegion, 21},
        {MouseTool::DeleteAnnotation, 22}, {MouseTool::Scroll, 23},     {MouseTool::Window, 24},
        {MouseTool::DragDrop, 25},      {MouseTool::MarkImage, 26},     {MouseTool::MarkRange, 27},
        {MouseTool::SelectAnnotation, 50},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolNumber(c.Tool), c.Number);
        EXPECT_EQ(ToolOfNumber(c.Number), c.Tool);
        std::ostringstream written;
        written << c.Tool;
        EXPECT_EQ(written.str(), std::to_string(c.Number));
    }
    // A number without a row stays what it is.
    EXPECT_EQ(ToolNumber(ToolOfNumber(99)), 99);
    // The annotations a tool draws carry its number as their type code.
    EXPECT_EQ(AnnotationLine, 4);
    EXPECT_EQ(AnnotationEllipse, 5);
    EXPECT_EQ(AnnotationRectangle, 6);
    EXPECT_EQ(AnnotationDistance, 7);
    EXPECT_EQ(AnnotationText, 8);
    EXPECT_EQ(AnnotationArrow, 9);
    EXPECT_EQ(AnnotationAngle, 10);
    EXPECT_EQ(AnnotationDensity, 11);
    EXPECT_EQ(AnnotationMprFirst, 16);
    EXPECT_EQ(AnnotationMprCutLine, 18);
    EXPECT_EQ(AnnotationMprLast, 19);
    EXPECT_EQ(AnnotationArea, 20);
    EXPECT_EQ(AnnotationExportRegion, 21);
}

TEST(MouseToolTable, OneRowPerToolAndOneToolPerBandCommandAndText)
{
    std::set<MouseTool> tools;
    std::set<int32_t> commands;
    std::set<int32_t> texts;
    for (const MouseToolRow& row : MouseToolRows) {
        SCOPED_TRACE(ToolNumber(row.Tool));
        EXPECT_TRUE(tools.insert(row.Tool).second);
        EXPECT_EQ(FindMouseToolRow(row.Tool), &row);
        EXPECT_EQ(DrawingOf(row.Tool), row.Draws);
        EXPECT_EQ(ToolBandCommand(row.Tool), row.BandCommand);
        EXPECT_EQ(ToolHintText(row.Tool), row.HintText);
        if (row.BandCommand != 0) {
            EXPECT_TRUE(commands.insert(row.BandCommand).second);
            EXPECT_EQ(ToolOfBandCommand(row.BandCommand), row.Tool);
        }
        if (row.HintText != 0) {
            EXPECT_TRUE(texts.insert(row.HintText).second);
        }
        // A text names a command's button: no text without a command.
        if (row.BandCommand == 0) {
            EXPECT_EQ(row.HintText, 0);
        }
        // What a tool draws has a name in the log.
        const bool draws = row.Draws != ToolDrawing::Nothing && row.Draws != ToolDrawing::Grab;
        EXPECT_EQ(row.AnnotationName != nullptr, draws);
    }
    // The two cursor numbers are no tools; other commands select none.
    EXPECT_EQ(FindMouseToolRow(MouseTool::HiddenCursor), nullptr);
    EXPECT_EQ(FindMouseToolRow(MouseTool::DefaultCursor), nullptr);
    EXPECT_EQ(DrawingOf(ToolOfNumber(30)), ToolDrawing::Nothing);
    EXPECT_EQ(ToolBandCommand(ToolOfNumber(30)), 0);
    EXPECT_FALSE(ToolOfBandCommand(0).has_value());
    EXPECT_FALSE(ToolOfBandCommand(140).has_value()); // deletes the series' annotations: no tool
}

TEST(MouseToolTable, TheLogNamesAnAnnotationAndCountsMeasurementsByItsToolsRow)
{
    for (const MouseToolRow& row : MouseToolRows) {
        const int32_t type = ToolNumber(row.Tool);
        const char* name = row.AnnotationName != nullptr ? row.AnnotationName : "annotation";
        EXPECT_STREQ(AnnotationLogName(type), name) << type;
    }
    EXPECT_STREQ(AnnotationLogName(AnnotationTemporary), "annotation");
    EXPECT_STREQ(AnnotationLogName(30), "annotation");
    // The four measurements of the legend and of the corner icon, and no other.
    const std::set<int32_t> measured{AnnotationDistance, AnnotationAngle, AnnotationDensity, AnnotationArea};
    for (int32_t type = -2; type <= 60; ++type)
        EXPECT_EQ(IsMeasurementType(type), measured.count(type) == 1) << type;
}

} // namespace
