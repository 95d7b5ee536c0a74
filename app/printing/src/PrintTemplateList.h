#pragma once
// The print window's list of layout templates as the template reader fills
// it: the text it shows, and clearing, adding and selecting its entries.

#include "TQVString.h"

#include <cstdint>

class ITemplateList
{
public:
    virtual ~ITemplateList() = default;
    // The text the list shows (the chosen entry's name, or empty).
    virtual TQVString Text() = 0;
    virtual void Clear() = 0;
    virtual void Add(const TQVString& name) = 0;
    // Chooses entry i (from 0).
    virtual void Select(int32_t index) = 0;
};
