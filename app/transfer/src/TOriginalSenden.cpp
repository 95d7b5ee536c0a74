/*
 * Registers the empty tool window when it is built, keeps the returned handle, and unregisters it
 * on destruction.
 */
#include "TOriginalSenden.h"

#include "ToolFormWindow.h"

TOriginalSenden* OriginalSenden = nullptr;

TOriginalSenden::TOriginalSenden(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_handle = RegisterToolFormWindow(this, "TOriginalSenden", nullptr);
}

TOriginalSenden::~TOriginalSenden()
{
    ForgetToolFormWindow(this);
}
