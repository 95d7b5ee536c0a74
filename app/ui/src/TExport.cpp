/*
 * Builds a skinned, fixed-size tool window, registered on construction and forgotten on
 * destruction.
 */
#include "TExport.h"

#include "TVistaOptik.h"
#include "ToolFormWindow.h"

TExport* Export = nullptr;

// The parent argument is ignored, so no owner widget deletes the form.
TExport::TExport(QWidget* /*parent*/) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setFixedSize(407, 151);
    SetCaption("Export");
    new TVistaOptik(this, 0, false, false, false, false, false, 0, 0);
    m_handle = RegisterToolFormWindow(this, "TExport", nullptr);
}

TExport::~TExport()
{
    ForgetToolFormWindow(this);
}
