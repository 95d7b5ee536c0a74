#pragma once
// The graphic and text objects of one graphic annotation of a presentation
// state, as plain values. DCMTK's presentation-state library reads them in a
// module of the program's own, loaded when the first state is applied
// (PresentationStateReader.h): linked into the program, that library and the
// network, TLS and structured-report libraries it needs were loaded and
// relocated at every start, though most sessions apply no state.

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmpstat/dvpstyp.h>

#include <string>
#include <vector>

struct PrPoint
{
    float X = 0.0f;
    float Y = 0.0f;
    // False for a point the object declares but its data lacks.
    bool Readable = false;
};

struct PrGraphicObject
{
    DVPSGraphicType Type = DVPST_polyline;
    DVPSannotationUnit Units = DVPSA_pixels;
    bool Filled = false;
    // One entry per point the object declares.
    std::vector<PrPoint> Points;
};

struct PrTextObject
{
    bool HasAnchor = false;
    float AnchorX = 0.0f;
    float AnchorY = 0.0f;
    DVPSannotationUnit AnchorUnits = DVPSA_pixels;
    bool HasBox = false;
    float BoxX = 0.0f;
    float BoxY = 0.0f;
    DVPSannotationUnit BoxUnits = DVPSA_pixels;
    // The value's bytes in the state's character set.
    std::string Text;
};

struct PrGraphicAnnotation
{
    // The layer's bytes in the state's character set.
    std::string Layer;
    std::vector<PrGraphicObject> Graphics;
    std::vector<PrTextObject> Texts;
};
