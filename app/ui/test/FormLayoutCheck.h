#pragma once
// What a person sees of a small form's controls at the program's font size:
// every shown label, button and track bar lies inside the form below the
// skin's caption, every label and check box is as wide and as high as its
// text needs, and no control covers another; the program's texts for a
// test. Test programs of other folders include it by its path.

#include "DevodirTestSupport.h"
#include "LayoutMetrics.h"
#include "QVLanguage.h"
#include "SettingsGlobals.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// The program's default font size and the skin caption's height that goes
// with it, while the object lives.
class ProgramFontSize
{
public:
    explicit ProgramFontSize(int32_t points) : m_points(DefaultFontSize), m_title(SkinTitleSize)
    {
        DefaultFontSize = points;
        SkinTitleSize = CalculateLayoutMetrics(points, TreeBigFontSizeDiff, TreeSmallFontSizeDiff).SkinTitleSize;
    }
    ~ProgramFontSize()
    {
        DefaultFontSize = m_points;
        SkinTitleSize = m_title;
    }
    ProgramFontSize(const ProgramFontSize&) = delete;
    ProgramFontSize& operator=(const ProgramFontSize&) = delete;

private:
    int32_t m_points;
    int32_t m_title;
};

// The program's German texts while the object lives: forms read their
// captions and lines from them.
class ProgramTexts
{
public:
    ProgramTexts() : m_saved(std::move(TextTable))
    {
        TextTable = std::make_unique<QVLanguage>(
            "Deutsch", (devodirtest::dataFolder() / "program" / "qvlanguage.dat").string());
    }
    ~ProgramTexts() { TextTable = std::move(m_saved); }
    ProgramTexts(const ProgramTexts&) = delete;
    ProgramTexts& operator=(const ProgramTexts&) = delete;

private:
    std::unique_ptr<QVLanguage> m_saved;
};

inline std::string ControlNameOf(const QWidget* control)
{
    std::string name = control->objectName().toStdString();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        name += " \"" + label->text().toStdString() + "\"";
    else if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        name += " \"" + button->text().toStdString() + "\"";
    return name;
}

// One line per fault; none for a form a person reads whole.
inline std::vector<std::string> LayoutFaults(const QWidget& form, int32_t captionHeight)
{
    std::vector<const QWidget*> controls;
    for (const QObject* child : form.children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        if (control == nullptr || control->isHidden())
            continue;
        if (qobject_cast<const QLabel*>(control) == nullptr && qobject_cast<const QAbstractButton*>(control) == nullptr &&
            qobject_cast<const QSlider*>(control) == nullptr)
            continue;
        controls.push_back(control);
    }
    std::vector<std::string> faults;
    for (const QWidget* control : controls) {
        const QRect place = control->geometry();
        const std::string name = ControlNameOf(control);
        if (!form.rect().contains(place))
            faults.push_back(name + " reaches out of the form");
        if (place.top() < captionHeight)
            faults.push_back(name + " lies under the caption");
        if (qobject_cast<const QLabel*>(control) != nullptr || qobject_cast<const QCheckBox*>(control) != nullptr) {
            const QSize needed = control->sizeHint();
            if (place.width() < needed.width() || place.height() < control->fontMetrics().height())
                faults.push_back(name + " is cut");
        }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.push_back(ControlNameOf(controls[i]) + " and " + ControlNameOf(controls[j]) + " overlap");
    return faults;
}

} // namespace uitest
