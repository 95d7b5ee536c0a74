#pragma once
// What the print window and the template editor ask of the controller form:
// its series slots, its layout template table and its imaging library. The
// program sets the calls at its start; unset, each does what it did without
// a controller form (nothing loaded, no table, no library).

#include <cstdint>
#include <functional>

struct LayoutTemplateTable;

struct PrintControllerCalls
{
    // Whether a series is loaded in the slot (a record in the image store).
    std::function<bool(int32_t slot)> IsSeriesLoaded;
    // Whether the image (from 1) of the slot's series is loaded.
    std::function<bool(int32_t slot, int32_t image)> IsImageLoaded;
    // Unloads the slot's series and lets the controller form follow.
    std::function<void(int32_t slot)> ReleaseSeries;
    // The controller form's layout template table; null without the form.
    std::function<LayoutTemplateTable*()> LayoutTemplates;
    // Refills the table from vorlagen.ini and the print window's list.
    std::function<void()> ReadLayoutTemplates;
};

// GUI thread only.
extern PrintControllerCalls PrintingCalls;

// The calls, each doing what it did without a controller form when unset.
bool PrintingSeriesLoaded(int32_t slot);
bool PrintingImageLoaded(int32_t slot, int32_t image);
void PrintingReleaseSeries(int32_t slot);
LayoutTemplateTable* PrintingLayoutTemplates();
void PrintingReadLayoutTemplates();
