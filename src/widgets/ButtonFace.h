#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The face of a flat text button, 26 high: a rounded fill, an optional outline lying wholly
// inside its edge, and an optional icon centred on it. Buttons draw their text over it as a label.
// An icon is centred vertically unless `iconAlignY` > 0, in which case the icon's own y
// coordinate `iconReferenceY` lands on face y `iconAlignY`.
std::unique_ptr<juce::Drawable> makeButtonFace (juce::Colour fillColour,
                                                juce::Colour outlineColour,
                                                const juce::Drawable* icon,
                                                float width,
                                                float outlineThickness,
                                                float iconReferenceY,
                                                float iconAlignY);
