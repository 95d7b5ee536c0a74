#pragma once
// The rendering tests' store with a controller form over it, for the tests of
// the viewer's work that the form starts: re-rendering a window, replaying
// stored transforms.

#include "../../render/test/RenderTestSupport.h"
#include "ProgramContext.h"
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
        // The form and the viewer's work are handed the fixture's store.
        context.Store = &store;
        form = std::make_unique<TNEWDATAFORM>(context);
        NEWDATAFORM = form.get();
        form->ShiftKeyDownCall = [] { return false; };
    }
    ~RenderFormFixture() override
    {
        form.reset();
        NEWDATAFORM = nullptr;
    }

    ViewerTable viewers{};
    ProgramContext context{viewers};
    std::unique_ptr<TNEWDATAFORM> form;
};
