#pragma once
// The print form's pages as the drops of viewports and the magnifier see
// them: whether the form is shown, its pages in order with the print
// viewports of each page's "VP_Back", the active page, the layout kind and a
// new grid page. The controller form holds one (PrintPagesCall); without one
// the print form itself answers. GUI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TFORM_MAIN;

class IPrintPages
{
public:
    virtual ~IPrintPages() = default;
    // The print form exists and is shown.
    virtual bool Visible() = 0;
    virtual int32_t PageCount() = 0;
    // The viewer windows among the children of the page's "VP_Back", in
    // child order; nullopt when the page has no "PAPER_BACK" or "VP_Back".
    virtual std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t page) = 0;
    // The active page, -1 for none.
    virtual int32_t ActivePage() = 0;
    // Makes the page active; pending messages are processed.
    virtual void SetActivePage(int32_t page) = 0;
    // The pages follow a print template rather than a grid.
    virtual bool IsTemplateLayout() = 0;
    // Adds a page with a regular grid of empty print viewports.
    virtual void AddSymPage() = 0;
};

// The pages a caller chose (the form's PrintPagesCall), or without one the
// print form.
IPrintPages& PrintPagesOf(IPrintPages* chosen);
