#pragma once
// The menu band's mammography buttons, worked off on the controller form's
// mammography study (the band reaches them through UiController).

#include <cstdint>

class QObject;
class TNEWTOPFORM_R;

// A mode button (mode 0 to 11, MammographyPriorComparison for the prior
// comparison): the current mammography study laid out in the mode; without
// one, the study of the viewer the band finds becomes the current one and the
// next press lays it out. A press while an item opens is ignored.
void LayOutMammography(TNEWTOPFORM_R& band, int32_t mode, bool automatic);
// The next or previous button: the modes the stepping tables give, until one
// shows a view or the step reaches an overview or a prior comparison.
void StepMammography(TNEWTOPFORM_R& band, QObject* sender, bool forward);
