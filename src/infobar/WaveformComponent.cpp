/*
 * Each timer tick moves new levels from the history into the deque, hashes the heights they would
 * be drawn at and asks for a repaint only when that hash differs. Painting then looks up a ready
 * image by bar height, so a resize has to refresh both the deque's length and the images.
 */
#include "infobar/WaveformComponent.h"

#include "infobar/WaveformBars.h"

#include <BinaryData.h>

// The history is held by pointer and not owned, so it must outlive this component.
WaveformComponent::WaveformComponent (LevelHistory& history)
    : levelHistory (&history),
      barDrawable (juce::Drawable::createFromImageData (BinaryData::waveform_green_svg, BinaryData::waveform_green_svgSize))
{
    setOpaque (false);
    // The view has no height yet, so this leaves the image list empty until a resize gives it one.
    rebuildBarImages();
    startTimerHz (60);
}

WaveformComponent::~WaveformComponent()
{
    stopTimer();
}

void WaveformComponent::resized()
{
    levelHistory->setVisibleWidth (getWidth());
    // Growing adds silent levels at the newest end; shrinking drops the newest.
    levels.resize (static_cast<std::size_t> (levelHistory->visibleCount), 0.0f);
    rebuildBarImages();
}

void WaveformComponent::rebuildBarImages()
{
    // Cleared first, so each early return below leaves an empty list, which paint takes as nothing
    // to draw.
    barImages.clear();

    const auto height = getHeight();
    if (height <= 0 || barWidth <= 0.0f || barDrawable == nullptr)
        return;

    const auto artBounds = barDrawable->getDrawableBounds().transformedBy (barDrawable->getTransform());
    if (artBounds.getWidth() <= 0.0f || artBounds.getHeight() <= 0.0f)
        return;

    const auto xScale = barWidth / artBounds.getWidth();
    const auto imageWidth = static_cast<int> (barWidth);

    // One extra entry lets a bar height serve as the index: a 40 pixel view needs entries 0 to 40.
    barImages.resize (static_cast<std::size_t> (height) + 1);
    for (int h = 1; h <= height; ++h)
    {
        juce::Image image (juce::Image::ARGB, imageWidth, h, true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (xScale, static_cast<float> (h) / artBounds.getHeight()));
        barDrawable->draw (g, 1.0f);
        barImages[static_cast<std::size_t> (h)] = image;
    }
    barImages[0] = juce::Image (juce::Image::ARGB, 1, 1, true);
}

void WaveformComponent::timerCallback()
{
    bool drained = false;
    levelHistory->drain ([this, &drained] (float level) {
        drained = true;
        if (levels.size() >= static_cast<std::size_t> (levelHistory->visibleCount))
            levels.pop_front();
        levels.push_back (level);
    });

    if (! drained)
        return;

    // A steady level only shifts equal heights along, so the hash stays the same and no repaint is
    // asked for.
    const auto hash = WaveformBars::hashDrawnHeights (levels, static_cast<float> (getWidth()), getHeight(), barSpacing);
    if (hash != heightsHash)
    {
        heightsHash = hash;
        repaint();
    }
}

void WaveformComponent::paint (juce::Graphics& g)
{
    if (levels.empty() || barImages.empty())
        return;

    const auto width = static_cast<float> (getWidth());
    const auto count = WaveformBars::drawnLevelCount (width, barSpacing, levels.size());
    const auto cx = width * 0.5f;

    auto newest = levels.rbegin();
    for (int i = 0; i < count; ++i, ++newest)
    {
        const auto bar = WaveformBars::placeBar (*newest, getHeight());
        if (! bar.has_value() || static_cast<std::size_t> (bar->height) >= barImages.size())
            continue;

        const auto& image = barImages[static_cast<std::size_t> (bar->height)];
        if (! image.isValid())
            continue;

        if (i == 0)
        {
            // The newest level is one wider bar in the middle, made of three overlapping images.
            g.drawImageAt (image, static_cast<int> (cx - barWidth), bar->y);
            g.drawImageAt (image, static_cast<int> (cx), bar->y);
            g.drawImageAt (image, static_cast<int> (cx - barWidth * 0.5f), bar->y);
        }
        else
        {
            // The left image starts one bar width further out to mirror the right one: at width
            // 100, i = 1 gives offset 8.25 and x = 37 and 58.
            const auto offset = static_cast<float> (i) * barSpacing;
            g.drawImageAt (image, static_cast<int> (cx - offset - barWidth), bar->y);
            g.drawImageAt (image, static_cast<int> (cx + offset), bar->y);
        }
    }
}
