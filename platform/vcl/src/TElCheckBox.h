#pragma once
// A check box with a caption; Checked is its state.

#include "TQVString.h"

#include <QCheckBox>

class TElCheckBox : public QCheckBox
{
public:
    explicit TElCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    void SetCaption(const TQVString& caption) { setText(QString::fromStdString(caption)); }
};
