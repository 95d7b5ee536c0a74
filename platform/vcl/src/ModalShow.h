#pragma once
// A form shown modally: application-modal, and the call returns when the
// form is hidden again (closed by one of its buttons). Events keep flowing
// while it waits. GUI thread only.

class QWidget;

void ShowModalUntilHidden(QWidget* form);
