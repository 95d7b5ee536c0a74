#pragma once
// The small pictures the importer makes of each image it lists: 50 x 50
// pixels, saved as 8-bit BMP files beside the image (in a "Thumb" folder) or
// in the program's thumbnail folder under TEMP. The drawing itself is
// TNEWDATAFORM::MakeOfflineThumbnail (OfflineThumbnails.cpp).

#include "GdiTypes.h"
#include "TQVString.h"

#include <cstdint>

class TNEWDATAFORM;

constexpr int32_t OfflineThumbnailSize = 50;

// The rectangle the image of w x h pixels is painted into, centred in the
// 50 x 50 picture with its aspect kept; an image without a size gives the
// empty rectangle (27, 27, 25, 25).
RECT OfflineThumbnailRect(int32_t w, int32_t h);

// Eight hexadecimal digits that tell folders apart (FNV-1a of the text).
TQVString FolderMark(const TQVString& folder);

// The BMP file of the image file's thumbnail: TEMP + "/Devodir/OfflineThumbs/"
// + last path part + "-" + FolderMark(parent path) + ".bmp" with toTemp (one
// folder serves every medium, so the name tells the image's folder), else
// parent path + "/Thumb/" + last path part + ".bmp". Separators of either
// kind ("\" or "/") split the name. A name without a separator raises (the
// picture would have no folder).
TQVString OfflineThumbnailPath(TNEWDATAFORM& form, const TQVString& fileName, bool toTemp);
