#include "TREPORT_FORM.h"

#include "NotYetBuilt.h"

TREPORT_FORM::TREPORT_FORM(QWidget* owner) : TForm(owner)
{
    NOT_YET_BUILT();
    // Owned by the frame, a window of its own.
    setWindowFlags(Qt::Window);
    hide();
}
