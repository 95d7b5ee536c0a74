#pragma once
// The print window. The start-up sequence makes the one instance, hidden;
// until its subsystem is built it is an empty form.

#include "TForm.h"

struct OverlayLayout;

class TImagePrinter : public TForm
{
public:
    explicit TImagePrinter(QWidget* owner);

    // Reads the print-queue spool folder and lists the printers, once.
    void Initialize();

    // Whether the pages are laid out by a print template.
    bool IsTemplateLayout();
    // Removes from a viewport's layout copy the entries whose texts repeat
    // across the viewports of the page.
    void RemoveSameOverlayTags(OverlayLayout& layout);
};

// The instance; null until the start-up sequence makes it.
extern TImagePrinter* ImagePrinter;
