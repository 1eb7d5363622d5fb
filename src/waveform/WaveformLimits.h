#pragma once
// The editor's ranges of the three modifiers, in percent (each from 0); a
// *.wfm file is read only with settings inside them.

constexpr double WAVE_MAX_SCALE = 200;
constexpr double WAVE_MAX_CLIP = 150;
constexpr double WAVE_MAX_NOISE = 100;
