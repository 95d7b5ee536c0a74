/*
 * Turns DCMTK's presentation-state objects into plain values that no longer depend on them. The
 * exported entry checks its pointers and hands over to ReadGraphicAnnotation, which reads the
 * item, tests whether it applies to the frame, and then converts its graphic and text objects one
 * by one. An item that is rejected leaves the caller's annotation as it was, because both tests
 * come before the first write.
 */
#include "PresentationStateReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmpstat/dvpsga.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstx.h>

PrGraphicObject PrGraphicObjectOf(DVPSGraphicObject& object)
{
    PrGraphicObject values;
    values.Type = object.getGraphicType();
    values.Units = object.getAnnotationUnits();
    values.Filled = object.isFilled();
    const size_t count = object.getNumberOfPoints();
    // Sized before the loop so that a point that cannot be read keeps its slot: with three points
    // and a failure on the second, Points still has three entries and Points[1] has Readable
    // false.
    values.Points.resize(count);
    for (size_t i = 0; i < count; ++i) {
        Float32 x = 0.0f;
        Float32 y = 0.0f;
        PrPoint& point = values.Points[i];
        point.Readable = object.getPoint(i, x, y).good();
        if (point.Readable) {
            point.X = x;
            point.Y = y;
        }
    }
    return values;
}

PrTextObject PrTextObjectOf(DVPSTextObject& object)
{
    PrTextObject values;
    values.HasAnchor = object.haveAnchorPoint();
    // The anchor's values are copied only when there is one; otherwise they keep their defaults,
    // so HasAnchor must be checked before they are used. HasBox guards the box values likewise.
    if (values.HasAnchor) {
        values.AnchorX = static_cast<float>(object.getAnchorPoint_x());
        values.AnchorY = static_cast<float>(object.getAnchorPoint_y());
        values.AnchorUnits = object.getAnchorPointAnnotationUnits();
    }
    values.HasBox = object.haveBoundingBox();
    if (values.HasBox) {
        values.BoxX = static_cast<float>(object.getBoundingBoxTLHC_x());
        values.BoxY = static_cast<float>(object.getBoundingBoxTLHC_y());
        values.BoxUnits = object.getBoundingBoxAnnotationUnits();
    }
    const char* text = object.getText();
    values.Text = text != nullptr ? text : "";
    return values;
}

bool ReadGraphicAnnotation(DcmItem& item, const char* sopInstanceUid, unsigned long frame,
                           PrGraphicAnnotation& annotation)
{
    DVPSGraphicAnnotation read;
    if (read.read(item).bad())
        return false;
    if (!read.isApplicable(sopInstanceUid, frame, DVPSB_currentFrame))
        return false;
    const char* layer = read.getAnnotationLayer();
    annotation.Layer = layer != nullptr ? layer : "";
    // The caller may pass an annotation that was filled before; without clearing, the new objects
    // would be appended to the old ones.
    annotation.Graphics.clear();
    annotation.Texts.clear();
    for (size_t g = 0; g < read.getNumberOfGraphicObjects(); ++g)
        if (DVPSGraphicObject* object = read.getGraphicObject(g))
            annotation.Graphics.push_back(PrGraphicObjectOf(*object));
    for (size_t t = 0; t < read.getNumberOfTextObjects(); ++t)
        if (DVPSTextObject* object = read.getTextObject(t))
            annotation.Texts.push_back(PrTextObjectOf(*object));
    return true;
}

extern "C" bool DevodirReadGraphicAnnotation(DcmItem* item, const char* sopInstanceUid, unsigned long frame,
                                             PrGraphicAnnotation* annotation)
{
    // The null tests must stay in front, as the call after them dereferences both pointers.
    return item != nullptr && sopInstanceUid != nullptr && annotation != nullptr &&
           ReadGraphicAnnotation(*item, sopInstanceUid, frame, *annotation);
}
