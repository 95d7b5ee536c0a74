#pragma once
// The program's bitmap resources: pictures drawn at build time by the
// picture generator (tools/picture_generator) and linked into the program,
// each a PNG stream under a number (the glyphs) or a name (other pictures).

#include <QImage>

#include <cstddef>
#include <cstdint>

struct GlyphResource
{
    int32_t id;
    const unsigned char* data;
    size_t size;
};

struct NamedPictureResource
{
    const char* name;
    const unsigned char* data;
    size_t size;
};

// The generated tables, sorted by id and by name; the generator writes them.
extern const GlyphResource GlyphResourceTable[];
extern const size_t GlyphResourceCount;
extern const NamedPictureResource NamedPictureTable[];
extern const size_t NamedPictureCount;

// The bitmap resource of the number as a 32-bit picture; a null image when
// the program has no such resource.
QImage LoadBitmapResource(int32_t resourceId);

// A named picture of the program as a 32-bit picture ("StartScreenViewer",
// "StartScreenRis"); a null image for an unknown name.
QImage LoadNamedPicture(const char* name);
