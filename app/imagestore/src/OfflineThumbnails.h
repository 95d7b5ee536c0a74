#pragma once
// The small pictures the importer makes of each image it lists: 50 x 50
// pixels, saved as 8-bit BMP files beside the image (in a "Thumb" folder) or
// in the program's thumbnail folder under TEMP. The drawing itself is
// MakeOfflineThumbnail below.

#include "GdiTypes.h"
#include "ImagingEntries.h"
#include "LeadBitmap.h"
#include "TQVString.h"

#include <cstdint>
#include <functional>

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
TQVString OfflineThumbnailPath(const TQVString& fileName, bool toTemp);

// What the picture of one image file is made from, all of it taken before
// the drawing starts, so that the drawing needs nothing of the image store or
// the forms and may run on any thread.
struct OfflineThumbnailRecipe
{
    TQVString FileName;            // the image file, read again for its pixels
    TQVString Path;                // where the picture goes (OfflineThumbnailPath)
    bool Marker = false;           // the yellow lines of a scout
    bool ToTemp = false;           // the picture goes below TEMP (a private folder)
    TQVString TempDir;             // GetTempDir() of the caller
    int32_t Frames = 0;            // Number of Frames; above 1 its count is drawn
    int32_t DisplayWidth = 0;      // the image's size in the header record
    int32_t DisplayHeight = 0;
    bool MultiFrameCenter = false; // the middle frame of a multi-frame image
};

// Draws and saves the picture of the recipe; throws QVException when its
// folder cannot be made or the file not written. ctrl and cw are the control
// and window records the render reads and writes (a window chosen from the
// frame is written into cw); frameBitmap receives the render and is freed
// again on every way out. overlay, when set, burns the image's overlay plane
// into the 24-bit copy before it is scaled.
void RenderOfflineThumbnail(const TImagingEntries& entries, const OfflineThumbnailRecipe& recipe, tagCtrl& ctrl,
                            tagCW& cw, BITMAPHANDLE& frameBitmap, const std::function<void(BITMAPHANDLE&)>& overlay);

class TDataMan;

// The picture of the object in the store's slot 0, image 0 (read there from
// fileName) drawn and saved; its path. Throws QVException without a store or
// without an image in slot 0, and as RenderOfflineThumbnail does.
TQVString MakeOfflineThumbnail(TDataMan* store, const TImagingEntries& entries, const TQVString& fileName,
                               bool marker, bool toTemp, bool multiFrameCenter,
                               const std::function<void(HGLOBAL hdo, BITMAPHANDLE& bitmap)>& overlay);
