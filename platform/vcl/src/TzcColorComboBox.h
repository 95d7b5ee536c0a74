#pragma once
// The colour list: the sixteen standard colours and a choice of web colours,
// each with its German name and a swatch, and any other colour set by code as
// an entry of its own ("RGB r, g, b"), so that every stored colour comes back
// unchanged. Colours are Windows COLORREF values (0x00BBGGRR). Two events:
// - OnChange runs on every change of the chosen colour, by the user or by code;
// - OnSelect runs only when the user chooses an entry.

#include "TQVString.h"

#include <QComboBox>

#include <cstdint>
#include <functional>

class TzcColorComboBox : public QComboBox
{
public:
    explicit TzcColorComboBox(QWidget* parent = nullptr);

    // The chosen colour; 0 (black) while nothing is chosen.
    uint32_t Selected() const;
    // Chooses the colour, adding it as an entry of its own when no entry
    // holds it.
    void SetSelected(uint32_t colour);

    // The name of a listed colour; empty for any other.
    static TQVString ColourName(uint32_t colour);

    std::function<void()> OnChange;
    std::function<void()> OnSelect;
    intptr_t Tag = 0;
};
