#pragma once
// The rendering tests' store with a controller form over it, for the tests of
// the viewer's work that the form starts: re-rendering a window, replaying
// stored transforms.

#include "../../render/test/RenderTestSupport.h"
#include "TNEWDATAFORM.h"

#include <memory>

// Outside the rendering tests' namespace, whose helpers the viewer's test
// files name with it: a unity batch of the viewer's tests has helpers of the
// same names.
class RenderFormFixture : public rendertest::StoreFixture
{
protected:
    RenderFormFixture()
    {
        // The form and the viewer's work still read the program's store.
        DataMan = &store;
        form = std::make_unique<TNEWDATAFORM>();
        NEWDATAFORM = form.get();
        form->ShiftKeyDownCall = [] { return false; };
    }
    ~RenderFormFixture() override
    {
        form.reset();
        NEWDATAFORM = nullptr;
        DataMan = nullptr;
    }

    std::unique_ptr<TNEWDATAFORM> form;
};
