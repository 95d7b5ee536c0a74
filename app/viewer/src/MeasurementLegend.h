#pragma once
// The lines of a tile's measurement legend. Measurements on the image only
// carry a number, so the legend is where their values are read: one numbered
// line per measurement of the frame, with the configured legend symbols and
// the user's number separators.

#include "QVAnnotationPointList.h"
#include "GdiDrawing.h"
#include "LengthCalibration.h"
#include "LegendSurroundings.h"
#include "MeasurementResults.h"
#include "OverlayTextWriter.h"
#include "TQVString.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>
#include <vector>

// The texts of one result without its number: one for an angle, a distance
// or an area (in the unit of the image's calibration);
// four for a density region (average, deviation, minimum, maximum), each
// ending in a blank and the unit.
std::vector<TQVString> MeasurementTexts(const QVAnnotationFloat& result, const TQVString& unit,
                                        LengthCalibration calibration);

// The text of a result the legend width is measured on: its only text, or
// the deviation text of a density region.
TQVString MeasurementWidthText(const QVAnnotationFloat& result, const TQVString& unit, LengthCalibration calibration);

// One written line and the result it belongs to.
struct LegendLine {
    const BQVAnnotation* Result = nullptr;
    TQVString Text;
};

// Every line of the legend of an annotation list, in list order: "k: " and
// the text, results numbered from 1; a density region gives the lines its
// Show settings ask for, all with its number (none when every one is off,
// though it still takes its number).
// widthTexts, when given, receives each result's MeasurementWidthText, from
// the same formatting of its values.
std::vector<LegendLine> MeasurementLegendLines(const std::vector<std::unique_ptr<BQVAnnotation>>& annotations,
                                               const TQVString& unit, LengthCalibration calibration,
                                               std::vector<TQVString>* widthTexts = nullptr);

// What one text overlay call gathers before it draws: the legend font and
// its line height, the legend's lines and width, the layer names of the
// presentation-state graphics and their width, and the legend height in
// lines that the shadow passes leave for the layer names.
struct OverlayLegend {
    std::unique_ptr<GdiFont> Font;
    int32_t LineHeight = 0;
    int32_t Width = 0;
    std::vector<LegendLine> Lines;
    // The lines placed on the tile by the first pass.
    std::vector<OverlayTextWriter::Prepared> Placed;
    // The widest written line, its number included.
    int32_t LinesWidth = 0;
    // The part of the tile a tool window covers on the screen (the
    // navigation window), in the tile's pixels; empty when none does.
    QRect Covered;
    // The corner texts, the ruler, the icons and the layer names of the
    // tile: the lines are written over none of them.
    LegendSurroundings Around;
    // Where the first line starts (LegendOrigin), found once per call.
    QPoint Origin;
    std::vector<TQVString> Names;
    // Measured in the font the names are written in (the label font).
    int32_t NamesWidth = 0;
    int32_t LinesWritten = 0;
};

// The left edge of the legend's lines and of the layer names on a tile of
// the width: the settings' distance from the right edge (in line heights),
// but never so far right that the widest line runs past the edge.
int32_t LegendLeft(const OverlayLegend& legend, int32_t tileWidth);
// Where the legend's first line starts: at its place by the settings, or,
// where a tool window covers that place or a line there would be written
// over a corner text, the ruler, an icon or a layer name (and the settings
// let legends move), the nearest place clear of them all inside the tile:
// at the same rows further left, else in the same column higher or lower,
// else anywhere; where none is, at its place.
QPoint LegendOrigin(const OverlayLegend& legend, int32_t tileWidth, int32_t tileHeight);
// The box of the legend's lines with its first line at `origin`.
QRect LegendBox(const OverlayLegend& legend, QPoint origin);
int32_t LayerNamesLeft(const OverlayLegend& legend, int32_t tileWidth);
