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

// A mouse cursor: its screen cursor number, resource name, PNG stream with
// alpha, and hot spot.
struct CursorResource
{
    int32_t number;
    const char* name;
    const unsigned char* data;
    size_t size;
    int32_t hotX;
    int32_t hotY;
};

// The generated tables, sorted by id and by name; the generator writes them.
extern const GlyphResource GlyphResourceTable[];
extern const size_t GlyphResourceCount;
extern const NamedPictureResource NamedPictureTable[];
extern const size_t NamedPictureCount;
extern const CursorResource CursorResourceTable[];   // sorted by number
extern const size_t CursorResourceCount;

// The bitmap resource of the number as a 32-bit picture; a null image when
// the program has no such resource.
QImage LoadBitmapResource(int32_t resourceId);
// Begins decoding every bitmap resource and named picture on worker threads,
// so that the start finds its glyphs and pictures decoded: the first caller
// of each takes the picture decoded ahead; one asked for again, or before a
// worker has got to it, is decoded where it is asked for, as before. Once
// per process.
void DecodeBitmapResourcesAhead();

// A named picture of the program as a 32-bit picture ("StartScreenViewer",
// "StartScreenRis"); a null image for an unknown name.
QImage LoadNamedPicture(const char* name);

// The cursor picture of a screen cursor number (with its alpha) and its hot
// spot; a null image for a number the program has no cursor for.
QImage LoadCursorPicture(int32_t number, int32_t& hotX, int32_t& hotY);
