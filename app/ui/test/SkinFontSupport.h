#pragma once
// Forms made while the program's default font size is one the test chose, so
// that the skin's font is told apart from any font of a form's design; and
// the check that a font is the program's font at that size. Test programs of
// other folders include it by its path.

#include "SettingsGlobals.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace uitest {

// The form, made while the default font size is `points` (the size the
// process had comes back once it is made); `arguments` follow its owner.
template <class Form, class... Args>
std::unique_ptr<Form> MakeAtFontSize(int32_t points, Args&&... arguments)
{
    const int32_t saved = DefaultFontSize;
    DefaultFontSize = points;
    auto form = std::make_unique<Form>(nullptr, std::forward<Args>(arguments)...);
    DefaultFontSize = saved;
    return form;
}

inline ::testing::AssertionResult IsProgramFont(const QFont& font, int32_t points)
{
    const QString family = QString::fromStdString(GlobalFontName);
    if (font.family() == family && font.pointSize() == points)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << font.family().toStdString() << " " << font.pointSize() << " pt, not "
                                         << family.toStdString() << " " << points << " pt";
}

} // namespace uitest
