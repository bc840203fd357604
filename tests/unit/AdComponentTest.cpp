/*
 * Checks the advert banner at three levels: what it draws and which buttons it shows for a record
 * handed to it directly, how its line of text is split and laid out, and how it behaves when it
 * fetches from a loopback server. The drawing tests compare button bounds and single pixels of
 * snapshots, so they depend on the 742 x 446 banner size. The service tests script the server's
 * replies in order, run the message loop until the banner reports ready, click a button, and then
 * inspect the requests the server received.
 */
#include "ads/AdComponent.h"
#include "snapshot/AdFixture.h"
#include "support/FakeOpener.h"
#include "support/MessageLoop.h"
#include "unit/AdTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using namespace AdTestSupport;
using Server = LoopbackHttpServer;

// One check covers both a missing child and a child of another type, since the cast gives null for
// either. The search looks at direct children of the banner, not deeper descendants.
SvgButton& buttonWithId (AdComponent& banner, const juce::String& id)
{
    auto* button = dynamic_cast<SvgButton*> (banner.findChildWithID (id));
    EXPECT_NE (button, nullptr) << id;
    return *button;
}

// The image measures the banner's size times the scale, so pixel positions read from it are scaled
// too.
juce::Image snapshotOf (AdComponent& banner, float scale)
{
    return banner.createComponentSnapshot (banner.getLocalBounds(), true, scale);
}

// Looks at alpha alone, so one faintly tinted pixel is enough to fail; an image with no pixels
// counts as transparent.
bool isFullyTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// The result follows the order of the list below, not the child order, so expected vectors must
// name the buttons in that order. It reads each button's own visibility flag, which needs no
// window.
std::vector<juce::String> visibleButtons (AdComponent& banner)
{
    std::vector<juce::String> visible;
    for (const auto* id : { "adCloseButton", "adCloseButtonSmall", "adLinkButton" })
        if (buttonWithId (banner, id).isVisible())
            visible.push_back (id);
    return visible;
}

class AdComponentTest : public testing::Test
{
protected:
    AdComponentTest()
    {
        banner.setBounds (0, 0, 742, 446);
    }

    // Declared before the banner, so it is constructed first and destroyed after the banner is
    // gone.
    AdEnvironment environment;
    AdComponent banner;
};

TEST_F (AdComponentTest, BeforeTheAdArrivesNothingIsDrawnAndNoButtonShows)
{
    banner.setBounds (0, 0, 742, 446); // a layout pass too
    for (const auto scale : { 1.0f, 1.5f })
        EXPECT_TRUE (isFullyTransparent (snapshotOf (banner, scale))) << scale;

    EXPECT_TRUE (visibleButtons (banner).empty());
    EXPECT_FALSE (banner.isAdLoaded());
}

TEST_F (AdComponentTest, TheFixtureAdShowsItsCardPictureAndBothButtons)
{
    // The callback is attached before the ad is shown, because showing it is what triggers the
    // call.
    int readyCalls = 0;
    banner.onAdReady = [&readyCalls] { ++readyCalls; };
    adFixture::show (banner);

    EXPECT_EQ (readyCalls, 1);
    EXPECT_TRUE (banner.isAdLoaded());
    EXPECT_EQ (visibleButtons (banner), (std::vector<juce::String> { "adCloseButtonSmall", "adLinkButton" }));
    EXPECT_EQ (buttonWithId (banner, "adCloseButtonSmall").getBounds(), juce::Rectangle<int> (236, 390, 127, 26));
    EXPECT_EQ (buttonWithId (banner, "adLinkButton").getBounds(), juce::Rectangle<int> (378, 390, 127, 26));
    EXPECT_EQ (buttonWithId (banner, "adLinkButton").labelText, "Learn more");

    const auto atOne = snapshotOf (banner, 1.0f);
    ASSERT_EQ (atOne.getBounds(), juce::Rectangle<int> (742, 446));
    EXPECT_EQ (atOne.getPixelAt (380, 393).getARGB(), 0xfff2b708u) << "the amber link face";
    // The picture covers x 271 to 470 and y 182 to 331, which is 200 x 150 pixels. The neighbours
    // one pixel to the left and one above must differ, so a shift of a single pixel fails.
    EXPECT_EQ (atOne.getPixelAt (271, 182), adFixture::pictureCornerColour) << "the picture's top-left corner";
    EXPECT_NE (atOne.getPixelAt (270, 182), adFixture::pictureCornerColour);
    EXPECT_NE (atOne.getPixelAt (271, 181), adFixture::pictureCornerColour);
    EXPECT_EQ (atOne.getPixelAt (470, 331), adFixture::pictureColour) << "the picture's bottom-right corner";
    EXPECT_NE (atOne.getPixelAt (471, 332), adFixture::pictureColour);
    // The card is 522 wide and centred, so it starts at (742 - 522) / 2 = 110 and x = 50 lies to
    // its left.
    EXPECT_EQ (atOne.getPixelAt (50, 200).getAlpha(), 0) << "outside the card the banner stays clear";

    const auto atOneAndAHalf = snapshotOf (banner, 1.5f);
    ASSERT_EQ (atOneAndAHalf.getBounds(), juce::Rectangle<int> (1113, 669));
    // Divided by 1.5 this is about (381, 395), inside the link button; (410, 276) below maps to
    // about (273, 184), just inside the picture's corner.
    EXPECT_EQ (atOneAndAHalf.getPixelAt (572, 592).getARGB(), 0xfff2b708u);
    EXPECT_EQ (atOneAndAHalf.getPixelAt (410, 276), adFixture::pictureCornerColour);
}

TEST_F (AdComponentTest, WithoutBothLinkFieldsOnlyTheWideCloseButtonShows)
{
    // Each case leaves out one of the two fields, so a banner that tested just the address or just
    // the text would fail one of them.
    for (const auto& [linkUrl, linkText] : { std::pair<juce::String, juce::String> { "", "Learn more" },
                                             std::pair<juce::String, juce::String> { "https://quennel-audio.example/", "" } })
    {
        AdComponent fresh;
        fresh.setBounds (0, 0, 742, 446);
        auto ad = adFixture::record();
        ad.linkUrl = linkUrl;
        ad.linkButtonText = linkText;
        adFixture::show (fresh, ad);

        EXPECT_EQ (visibleButtons (fresh), std::vector<juce::String> { "adCloseButton" });
        EXPECT_EQ (buttonWithId (fresh, "adCloseButton").getBounds(), juce::Rectangle<int> (265, 390, 211, 26));
    }
}

TEST_F (AdComponentTest, ASmallerBannerKeepsTheCardCentredWithoutClamping)
{
    // The button sits (155, 388.5) from the card's origin, giving -61 + 155 = 94 and -71.5 + 388.5
    // = 317. In the full-size banner the origin is (110, 1.5), which gives the 265 and 390
    // expected there. An origin clamped to zero would move the button to x = 155.
    banner.setBounds (0, 0, 400, 300);
    auto ad = adFixture::record();
    ad.linkUrl = {};
    adFixture::show (banner, ad);

    // The card's origin is (-61, -71.5).
    EXPECT_EQ (buttonWithId (banner, "adCloseButton").getBounds(), juce::Rectangle<int> (94, 317, 211, 26));
}

TEST (AdCopy, TheHighlightSplitsTheLineAtItsFirstOccurrence)
{
    struct Case { juce::String copy, highlighted; std::array<juce::String, 3> parts; };
    // A highlight that is empty or not found leaves the whole line in the first part. The accented
    // case needs positions counted in characters: "lent" starts at character 4 but at byte 6.
    const Case cases[] = {
        { "Slow it down, way down", "way", { "Slow it down, ", "way", " down" } },
        { "Slow it down", "Slow", { "", "Slow", " it down" } },
        { "Slow it down", "down", { "Slow it ", "down", "" } },
        { "Slow it down", "fast", { "Slow it down", "", "" } },
        { "Slow it down", "", { "Slow it down", "", "" } },
        { "down, down", "down", { "", "down", ", down" } },
        { juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 lent"), "lent", { juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 "), "lent", "" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (splitAdCopy (c.copy, c.highlighted), c.parts) << c.copy << " / " << c.highlighted;
}

TEST (AdCopy, ThePartsTouchAtWholePixelWidthsOnOneCentredLine)
{
    const auto regular = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansRegular_ttf, BinaryData::SofiaSansRegular_ttfSize)).withHeight (23.0f);
    const auto bold = juce::Font (juce::Typeface::createSystemTypefaceFor (BinaryData::SofiaSansBold_ttf, BinaryData::SofiaSansBold_ttfSize)).withHeight (23.0f);

    for (const auto& parts : { std::array<juce::String, 3> { "Slow it down, ", "way", " down" },
                               std::array<juce::String, 3> { "", "Slow", " it down" },
                               std::array<juce::String, 3> { "Slow it down", "", "" } })
    {
        // 371 is the centre the line is laid around, half of 742, and 130 is its top.
        const auto boxes = layoutAdCopy (parts, regular, bold, 371.0f, 130.0f);

        EXPECT_EQ (boxes[0].getRight(), boxes[1].getX());
        EXPECT_EQ (boxes[1].getRight(), boxes[2].getX());
        // The middle part is measured in the bold font and its neighbours in the regular one. An
        // empty part measures zero, so its box has no width but still touches the others.
        EXPECT_EQ (boxes[1].getWidth(), (int) std::ceil (bold.getStringWidthFloat (parts[1])));
        EXPECT_EQ (boxes[0].getWidth(), (int) std::ceil (regular.getStringWidthFloat (parts[0])));
        EXPECT_NEAR ((boxes[0].getX() + boxes[2].getRight()) * 0.5, 371.0, 1.0);
        for (const auto& box : boxes)
            EXPECT_EQ (box.getY(), 130);
    }
}

TEST_F (AdComponentTest, TheLineIsDrawnCentredBelowTheCardsTop)
{
    // Renders a new banner that differs from the other one in its copy alone, so pixels that
    // differ between two results belong to the text.
    const auto withCopy = [] (const juce::String& copy)
    {
        AdComponent fresh;
        fresh.setBounds (0, 0, 742, 446);
        auto ad = adFixture::record();
        ad.adCopy = copy;
        adFixture::show (fresh, ad, {});
        return fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 1.0f);
    };

    const auto text = withCopy ("Slow it down, way down");
    const auto none = withCopy ({});

    // Grows to enclose the differing pixels, with empty meaning none found yet. The scanned rows
    // 100 to 179 reach beyond the expected 130 to 152, so text drawn somewhat too high or too low
    // is caught.
    juce::Rectangle<int> inked;
    for (int y = 100; y < 180; ++y)
        for (int x = 0; x < 742; ++x)
            if (text.getPixelAt (x, y) != none.getPixelAt (x, y))
                inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });

    ASSERT_FALSE (inked.isEmpty());
    EXPECT_GE (inked.getY(), 130);
    EXPECT_LE (inked.getBottom(), 130 + 23);
    // This measures inked pixels rather than the layout boxes, so blank space at the ends of the
    // glyphs can shift the centre slightly.
    EXPECT_NEAR (inked.getCentreX(), 371, 3);
}

// The whole path through a loopback service: the reply, the picture, the buttons and the report.
class AdBannerServiceTest : public testing::Test
{
protected:
    // Returns once the ad is ready. The wait ends when the ready count is above zero and nothing
    // resets that count, so a second call within one test would not wait. The callbacks refer to
    // the fixture, which must outlive the returned banner.
    std::unique_ptr<AdComponent> bannerServedBy (const Server& server)
    {
        auto served = std::make_unique<AdComponent> (loopbackEndpoints (server));
        served->setBounds (0, 0, 742, 446);
        served->onAdReady = [this] { ++readyCalls; };
        served->onAdClosed = [this] { ++closedCalls; };
        served->adManager->fetchAdvertisement();
        EXPECT_TRUE (dispatchMessagesUntil ([this] { return readyCalls > 0; }));
        return served;
    }

    AdEnvironment environment;
    int readyCalls = 0;
    int closedCalls = 0;
};

TEST_F (AdBannerServiceTest, TwoQuickClicksOnCloseSendOneViewReport)
{
    // The fourth reply stands ready for a second report, which would then show up as a fourth
    // request.
    Server server ({ Server::ok (adReplyJson ("{server}/p.png")), Server::ok (encodedPng (200, 150)), Server::ok ("thanks"), Server::ok ("again") });
    {
        auto served = bannerServedBy (server);
        auto& close = buttonWithId (*served, "adCloseButtonSmall");
        close.triggerClick();
        close.triggerClick();
        // Waits for the close and for the report to finish; the further 200 ms give a late second
        // close or report time to appear.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return closedCalls > 0 && ! served->adManager->hasPendingWork(); }));
        dispatchMessagesFor (200);

        EXPECT_FALSE (served->isAdLoaded());
        EXPECT_EQ (closedCalls, 1);
    }
    // The banner has been destroyed by now, and waiting here comes before the requests are read so
    // that the count is final.
    environment.waitForRetiredWorkers();

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 3u) << "ad, picture and one report";
    EXPECT_EQ (Server::requestBody (requests[2]), "placement_id=ad-17&instance_id=" + environment.instanceId().toStdString());
}

TEST_F (AdBannerServiceTest, TheLinkOpensTheAdsAddressAndSendsNoReport)
{
    const FakeOpener opener;
    // The empty picture address means no picture is requested, so the ad itself is the one request
    // expected at the end and a report would make it two.
    Server server ({ Server::ok (adReplyJson ("")), Server::ok ("no report expected") });
    {
        auto served = bannerServedBy (server);
        buttonWithId (*served, "adLinkButton").triggerClick();

        EXPECT_EQ (FakeOpener::firstArgument (opener.onlyCall()), "https://quennel-audio.example/offer");
        EXPECT_TRUE (served->isAdLoaded()) << "the banner stays";
        EXPECT_EQ (closedCalls, 0);
    }
    environment.waitForRetiredWorkers();
    EXPECT_EQ (server.requests().size(), 1u);
}

TEST_F (AdBannerServiceTest, AScriptLinkLeavesOnlyTheWideCloseButton)
{
    // The reply is accepted and the banner still becomes ready, but the script address is treated
    // like a missing link, giving the same single button as an ad without one.
    Server server ({ Server::ok (adReplyJson ("", "javascript:alert(1)")) });
    auto served = bannerServedBy (server);

    EXPECT_EQ (visibleButtons (*served), std::vector<juce::String> { "adCloseButton" });
}
} // namespace
