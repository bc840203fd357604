// The `ads` page: the ad banner with the fixture ad, over the editor's dark ground, as the
// window shows it while an ad is up.

#include "AdFixture.h"
#include "SnapshotPages.h"

namespace
{
// What shows around the card: the splash view lies behind the banner in the editor.
class BannerOverGround : public juce::Component
{
public:
    BannerOverGround()
    {
        addAndMakeVisible (banner);
        setSize (742, 446);
        banner.setBounds (getLocalBounds());
        adFixture::show (banner);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff16171a)); }

private:
    AdComponent banner;
};

bool writeAdsPage (const juce::File& outputFolder)
{
    BannerOverGround page;
    return snapshot::writeSnapshot (page, 1.0f, outputFolder.getChildFile ("ads@1x.png"))
        && snapshot::writeSnapshot (page, 1.5f, outputFolder.getChildFile ("ads@1.5x.png"));
}

const snapshot::PageRegistration page { "ads", writeAdsPage };
} // namespace
