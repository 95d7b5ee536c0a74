#pragma once
// The first image of a folder the import scans, shown in the first viewer
// while the rest of the folder is scanned (FirstScannedImage.cpp). GUI
// thread only.

#include "ImageStoreRecords.h"
#include "TQVString.h"

#include <cstdint>

class TNEWDATAFORM;
struct ProgramContext;

namespace importsteps {

// The user sees an image long before the import opens its study, which then
// replaces it. Shown only where that open would fill the viewers (nothing
// shown, no open under way), and released on every way out of the import,
// so an import that opens nothing leaves the viewers as it found them and
// the open finds no series counted as shown.
class FirstScannedImage
{
public:
    // form: the controller form that reads and releases the image; context:
    // the image store it goes into and the viewer table it is shown in.
    FirstScannedImage(TNEWDATAFORM& form, ProgramContext& context) : m_form(form), m_context(context) {}
    ~FirstScannedImage();
    FirstScannedImage(const FirstScannedImage&) = delete;
    FirstScannedImage& operator=(const FirstScannedImage&) = delete;

    // Shows the image file just scanned when nothing is shown yet; true when
    // it is shown now.
    bool Offer(const TQVString& file);
    // Empties the viewer of the image shown early and frees its slot, unless
    // an open made meanwhile released it or gave the slot another series.
    void Release();

private:
    bool stillShown(int32_t slot) const;

    TNEWDATAFORM& m_form;
    ProgramContext& m_context;
    int32_t m_slot = NO_SERIES_SLOT;
    TQVString m_file;
    int32_t m_attempts = 0;
};

} // namespace importsteps
