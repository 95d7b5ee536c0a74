/*
 * Writes a text in black at each shadow offset and then once in its colour; the coloured pass
 * comes last because a later black copy would cover parts of it.
 */
#include "ShadowText.h"

#include "GdiText.h"
#include "ShadowOffsets.h"

int32_t ShadowCopyCount(bool printing)
{
    return printing ? ShadowOffsetCount : ShadowOffsetCount / 2;
}

void ShadowTextOut(HDC dc, int32_t x, int32_t y, const TQVString& text, COLORREF colour, bool printing)
{
    if (dc == nullptr || !dc->IsValid())
        return;
    dc->State.TextColor = RGB(0, 0, 0);
    const int32_t copies = ShadowCopyCount(printing);
    for (int32_t i = 0; i < copies; ++i) {
        int32_t dx = 0;
        int32_t dy = 0;
        GetShadowOffset(i, dx, dy);
        TextOut(dc, x + dx, y + dy, text);
    }
    dc->State.TextColor = colour;
    TextOut(dc, x, y, text);
}
