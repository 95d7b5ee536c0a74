#pragma once
// The stepping between mammography modes of the next and previous buttons.

#include <cstdint>

// The prior comparison: its handler lays out mode 7, or mode 0 when the
// study has no following mammography study.
constexpr int32_t MammographyPriorComparison = 7;

// The mode whose button a step runs from the current mode (0 to 15;
// anything else steps to the prior comparison). MammographyPriorComparison
// stands for the prior comparison's button.
//  swap100: the 100 % view follows its own projection (1, 5, 2, 6);
//  rightLeftView: the cycle starts with the one-sided pairs 3 and 4;
//  loadOldSingle: the single prior comparisons 8 to 11 follow the prior
//  comparison.
int32_t MammographyStepTarget(int32_t currentMode, bool swap100, bool rightLeftView, bool loadOldSingle,
                              bool forward);

// Whether a step that showed nothing goes on stepping from this mode: not
// from the overviews (0, 13, 15) and the prior comparisons (7, 12, 14),
// where every cycle ends.
bool MammographyStepGoesOn(int32_t currentMode);
