#pragma once
// The print window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

#include <cstdint>
#include <optional>
#include <vector>

class ITemplateList;
class TFORM_MAIN;
struct OverlayLayout;

class TImagePrinter : public TForm
{
public:
    explicit TImagePrinter(QWidget* owner);

    // Reads the print-queue spool folder and lists the printers, once.
    void Initialize();

    // The pages follow a print template rather than a grid of rows and
    // columns.
    bool IsTemplateLayout();
    // Adds a page with a regular rows x columns grid of empty print viewports.
    void addSymPage();
    // The pages of the page control, in order.
    int32_t PageCount();
    // The viewer windows among the children of the page's "VP_Back" (under
    // its "PAPER_BACK"), in child order; nullopt when either is missing.
    std::optional<std::vector<TFORM_MAIN*>> PagePrintViewports(int32_t page);
    // The active page, -1 for none; making one active processes pending
    // messages.
    int32_t ActivePageIndex();
    void SetActivePageIndex(int32_t page);
    // Removes from a viewport's layout copy the entries whose texts repeat
    // across the viewports of the page.
    void RemoveSameOverlayTags(OverlayLayout& layout);
    // The template list (zcComboBox2), or null while the window has none.
    ITemplateList* TemplateList();
};

// The instance; null until the start-up sequence makes it.
extern TImagePrinter* ImagePrinter;
