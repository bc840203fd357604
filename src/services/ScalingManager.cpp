#include "services/ScalingManager.h"

#include "services/HiddenText.h"

#include <cmath>

namespace
{
// The scale a saved number stands for: 1.5 within 0.001 of it, else 1.0. Comparisons with a
// non-finite value are false, so such values fall through to 1.0.
float snapSavedScale (float saved)
{
    constexpr float tolerance = 0.001f;
    return std::abs (saved - 1.5f) <= tolerance ? 1.5f : 1.0f;
}
} // namespace

void ScalingManager::setScale (float newScale)
{
    settings.setValue (HiddenText::scaleKey(), juce::String (newScale));
    scale = newScale;
    appliedScale = newScale;
}

void ScalingManager::loadSavedScale()
{
    const auto saved = settings.getValue (HiddenText::scaleKey());

    if (saved.isEmpty())
    {
        setScale (1.0f);
        return;
    }

    scale = snapSavedScale (static_cast<float> (saved.getDoubleValue()));
    appliedScale = scale;
}
