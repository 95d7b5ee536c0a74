#pragma once
// Makes a loaded series fit to be the source of reconstructions: one plane,
// head end first. Each works with the store, the loader and the viewer below
// the reconstructions.

#include <cstdint>

class MprLoading;

// With the orientation sort before MPR on: the images of other planes than
// the series' main one are unloaded, and an ascending stack is turned round
// (its last image brought in first).
void PrepareMprSource(MprLoading& below, int32_t series);
// Unloads every image outside the plane most images lie in (60, 61 or 62,
// more than two images); nothing without such a plane.
void DropMinorityPlanesOf(MprLoading& below, int32_t series);
// Whether the stack runs mainly along z and its first image lies below its last.
bool IsAscendingStackOf(MprLoading& below, int32_t series);
// Whether the engine can reconstruct from the series: its images, or the
// frames of its one enhanced image, make a stack of parallel slices whose
// values need no Modality LUT (MprSourceStack.h); false without the engine.
bool MprSourceAccepted(int32_t series);
// The slices the engine reads the series as: its images, or the frames of
// its one enhanced image; 0 without the engine.
int32_t MprSourceSliceCount(int32_t series);
// The rows of a reconstructed image of the source (the engine's
// HeightFromSource); 0 without the engine.
int32_t MprHeightFromSource(int32_t source, int32_t image);
