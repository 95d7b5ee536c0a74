#include "TWebPortalViewer.h"

#include "ToolFormWindow.h"

TWebPortalViewer::TWebPortalViewer(QWidget* owner) : TForm(owner)
{
    // Inside its owner when it has one; a borderless window of its own else.
    if (owner == nullptr)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resize(DesignWidth, DesignHeight);
    m_handle = RegisterToolFormWindow(this, "TWebPortalViewer", nullptr);
    hide();
}

TWebPortalViewer::~TWebPortalViewer()
{
    ForgetToolFormWindow(this);
}
