/*
 * Forwards each request to the function set in PrintingCalls, testing it first because calling an
 * empty std::function throws std::bad_function_call.
 */
#include "PrintControllerCalls.h"

PrintControllerCalls PrintingCalls;

bool PrintingSeriesLoaded(int32_t slot)
{
    return PrintingCalls.IsSeriesLoaded && PrintingCalls.IsSeriesLoaded(slot);
}

bool PrintingImageLoaded(int32_t slot, int32_t image)
{
    return PrintingCalls.IsImageLoaded && PrintingCalls.IsImageLoaded(slot, image);
}

void PrintingReleaseSeries(int32_t slot)
{
    if (PrintingCalls.ReleaseSeries)
        PrintingCalls.ReleaseSeries(slot);
}

LayoutTemplateTable* PrintingLayoutTemplates()
{
    // The set function may itself return null, so callers such as CreateTemplate test the pointer
    // before indexing the table.
    return PrintingCalls.LayoutTemplates ? PrintingCalls.LayoutTemplates() : nullptr;
}

void PrintingReadLayoutTemplates()
{
    if (PrintingCalls.ReadLayoutTemplates)
        PrintingCalls.ReadLayoutTemplates();
}
