/*
 * Registers the form as a tool window when it is made; on destruction withdraws it and clears ZAZ
 * if ZAZ points at it.
 */
#include "TIOD.h"

#include "ToolFormWindow.h"

TIOD* ZAZ = nullptr;

TIOD::TIOD(QWidget*) : TForm(nullptr)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_handle = RegisterToolFormWindow(this, "TIOD", nullptr);
}

TIOD::~TIOD()
{
    ForgetToolFormWindow(this);
    if (ZAZ == this)
        ZAZ = nullptr;
}
