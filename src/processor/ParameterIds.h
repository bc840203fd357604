#pragma once

// Host parameter identifiers: the state tree's name without "Tree", an underscore and the
// tree's property. Sessions and automation lanes refer to them, so they never change.
namespace ParameterIds
{
    inline constexpr const char* speed = "Speed_speedSemitone";
    inline constexpr const char* pitch = "Pitch_pitchSemitone";
    inline constexpr const char* spindown = "Spindown_isSpinningDown";
    inline constexpr const char* stretch = "Stretch_stretchFactor";
}
