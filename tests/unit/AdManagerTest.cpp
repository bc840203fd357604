/*
 * Runs the ad manager against a scripted loopback server and checks what a user would get from it:
 * the record, the picture, the number of ready calls and the exact requests sent. Most tests pass
 * a list of replies to fetchWith, which runs a manager from construction to the end of its workers
 * and returns copies of the results. Tests that need a request to be in flight, or need to act
 * between requests, build server and manager themselves. In both cases the server is declared
 * first, so that it outlives the manager, and its request list is read once the workers have
 * ended. The picture header reader and the decoder are also tested directly, with files made byte
 * by byte.
 */
#include "ads/AdManager.h"
#include "ads/PictureFile.h"
#include "support/MessageLoop.h"
#include "unit/AdTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace AdTestSupport;
using Server = LoopbackHttpServer;

// Holds copies of what a manager produced, so a test can examine them after the manager and its
// server are gone. The requests stand in the order in which the server received them.
struct AdOutcome
{
    int readyCalls = 0;
    AdRecord record;
    juce::Image image;
    std::vector<std::string> requests;
};

// Peak resident memory since the last reset, in bytes.
std::int64_t peakResidentBytes()
{
    juce::StringArray lines;
    juce::File ("/proc/self/status").readLines (lines);
    // The kernel gives this value in kB, hence the factor 1024. From "VmHWM:   20480 kB" the text
    // after the colon is trimmed to "20480 kB", its leading digits are read, and the result is
    // 20971520. Zero means that no such line was found.
    for (const auto& line : lines)
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
    return 0;
}

void resetPeakResidentBytes()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}

class AdManagerTest : public testing::Test
{
protected:
    // One manager's whole life: the ad request, whatever follows from the replies, and the
    // end of every worker.
    AdOutcome fetchWith (std::vector<Reply> replies)
    {
        // The declaration order matters: the server outlives the manager and its workers, and the
        // outcome outlives the callback that holds a reference to it.
        Server server (std::move (replies));
        AdOutcome outcome;
        {
            // The inner block ends the manager's life before the wait for retired workers below,
            // so that wait also covers whatever the destructor hands over.
            AdManager manager (loopbackEndpoints (server));
            manager.onAdReady = [&outcome] { ++outcome.readyCalls; };
            manager.fetchAdvertisement();

            // A watchdog beyond the server's own patience; that the client's limits, not the
            // server giving up, end every request is checked below.
            EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! manager.hasPendingWork(); }, 60000));
            // Messages run a little longer than the work itself, so a second or late ready call is
            // counted rather than lost.
            dispatchMessagesFor (50);
            // The record and image have to be copied here, because the manager is destroyed at the
            // end of this block.
            outcome.record = manager.record;
            outcome.image = manager.adImage;
        }
        // After this wait no worker can send anything more, so the request list read below is
        // final.
        environment.waitForRetiredWorkers();
        EXPECT_FALSE (server.stallEndedByItself()) << "a request outlasted the server's own limit";
        outcome.requests = server.requests();
        return outcome;
    }

    static Reply pictureReplyFor (const juce::String& imageUrl)
    {
        // The server puts its own address in place of "{server}", since its port is known only at
        // run time. An empty address leaves the picture field out of the reply.
        return Server::ok (adReplyJson (imageUrl));
    }

    static Reply goodReply() { return pictureReplyFor ("{server}/picture.png"); }

    // Each test gets a fresh one, and so its own instance identifier. As a fixture member it keeps
    // the reaper alive across all the managers a test creates.
    AdEnvironment environment;
};

// A reply with the given copy whose deepest value lies `depth` objects down, counting the
// reply itself.
std::string replyNested (int depth, const std::string& copyJson)
{
    // The outer object counts as level one, so the loop opens depth - 1 further objects while the
    // closing loop writes depth braces. With depth 3 and the copy "x" quoted, the result is
    // {"ad_copy":"x","deep":{"a":{"a":1}}}.
    std::string json = "{\"ad_copy\":" + copyJson + ",\"deep\":";
    for (int i = 1; i < depth; ++i)
        json += "{\"a\":";
    json += "1";
    for (int i = 0; i < depth; ++i)
        json += "}";
    return json;
}

// Each refused reply must leave the manager silent: no ready call, no copy in the record and no
// second request. Many of the bodies carry a usable ad, so it is the status, size, depth or number
// rule that has to stop them.
TEST_F (AdManagerTest, RefusedRepliesShowNothingAndAskForNoPicture)
{
    auto redirect = Server::withStatus (302);
    redirect.location = "{server}/elsewhere";

    // The text around the copy takes 14 bytes, 12 before it and 2 after it, so the whole body
    // comes to exactly one byte over the limit. It is otherwise valid JSON, which leaves its size
    // as the only reason to refuse it.
    std::string tooLarge = "{\"ad_copy\":\"" + std::string (AdServiceEndpoints::maxAdReplyBytes + 1 - 14, 'x') + "\"}";
    ASSERT_EQ (tooLarge.size(), AdServiceEndpoints::maxAdReplyBytes + 1);

    // At 200 bytes every 500 ms the 60000 spaces alone need about 150 seconds, against a total
    // limit of 2 seconds. Bytes keep arriving at gaps shorter than the connection time-out, so the
    // limit on the whole request has to end it. The padding is white space, so the body would
    // still parse if it were read to its end.
    auto trickled = Server::inMode (Mode::trickle, adReplyJson ({}) + std::string (60000, ' '));
    trickled.trickleBytes = 200;
    trickled.trickleIntervalMs = 500;

    struct Case { const char* name; std::vector<Reply> replies; };
    // The good reply after the 302 is bait: following the redirect would produce a second request.
    // Nine levels is one more than the depth accepted in the next test. The zero byte case needs
    // its explicit length of 23, as the text would otherwise end at the zero, and its literal is
    // split because "\04" would be read as a single octal escape.
    const Case cases[] = {
        { "404", { Server::withStatus (404, adReplyJson ({})) } },
        { "500", { Server::withStatus (500, adReplyJson ({})) } },
        { "302 to a good reply", { redirect, goodReply() } },
        { "empty", { Server::ok ("") } },
        { "not json", { Server::ok ("not json") } },
        { "array", { Server::ok ("[1]") } },
        { "number", { Server::ok ("42") } },
        { "empty object", { Server::ok ("{}") } },
        { "one byte over the limit", { Server::ok (tooLarge) } },
        { "deep brackets", { Server::ok (std::string (60000, '[')) } },
        { "nine levels", { Server::ok (replyNested (9, "\"x\"")) } },
        // The parser reads integers into 64 bits and exponents into 32, never checking for overflow.
        { "integer beyond 64 bits", { Server::ok ("{\"ad_copy\":\"x\",\"n\":99999999999999999999}") } },
        { "exponent beyond 32 bits", { Server::ok ("{\"ad_copy\":\"x\",\"n\":[1e9999999999]}") } },
        // The parser reads on past a zero byte, which ends the text.
        { "zero byte inside a number", { Server::ok (std::string ("{\"ad_copy\":\"x\",\"n\":-\0" "4}", 23)) } },
        { "minus sign without a digit", { Server::ok ("{\"ad_copy\":\"x\",\"n\":-}") } },
        { "stall", { Server::inMode (Mode::stall) } },
        { "trickle past the deadline", { trickled } },
        { "closed mid-body", { Server::inMode (Mode::closeMidBody, adReplyJson ({})) } },
        { "endless headers", { Server::inMode (Mode::endlessHeaders) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto outcome = fetchWith (c.replies);
        EXPECT_EQ (outcome.readyCalls, 0) << c.name;
        EXPECT_EQ (outcome.requests.size(), 1u) << c.name << ": only the ad request";
        EXPECT_TRUE (outcome.record.adCopy.isEmpty()) << c.name;
    }
}

// These replies all count as an ad, even with hardly a usable field, so each gives exactly one
// ready call. A field that can't be used is left empty and does not cause the reply to be refused.
TEST_F (AdManagerTest, AcceptedRepliesAreReadAsTextCleanedAndCut)
{
    const std::string copyWithControls = std::string (5000, 'a') + "\t\x07" + std::string (5000, 'b');

    struct Case { const char* name; Reply reply; AdRecord expected; };
    // The expected records show the conversions: the number 7 becomes "7", true becomes "1", and
    // objects or arrays become empty text. Brackets inside a string don't count towards the depth,
    // so the first case stays at eight levels. A script link loses its address but keeps its
    // button text.
    const Case cases[] = {
        { "eight levels, brackets inside a string", Server::ok (replyNested (8, "\"{{{{\\\"[[\"")),
          { {}, "{{{{\"[[", {}, {}, {}, {} } },
        { "served as html", Server::ok ("{\"ad_copy\":\"hello\"}", "text/html"), { {}, "hello", {}, {}, {}, {} } },
        { "numbers and booleans as text", Server::ok ("{\"ad_public_id\": 7, \"ad_copy\": true, \"link_button_text\": 2.5}"),
          { "7", "1", {}, {}, {}, "2.5" } },
        { "objects and arrays have no text", Server::ok ("{\"ad_public_id\": {\"a\":1}, \"ad_copy\": [1,2]}"), {} },
        { "unrelated key only", Server::ok ("{\"unrelated\": 1}"), {} },
        { "long copy with controls", Server::ok ("{\"ad_copy\":" + juce::JSON::toString (juce::String (copyWithControls)).toStdString() + "}"),
          { {}, juce::String (std::string (300, 'a')), {}, {}, {}, {} } },
        { "script link", Server::ok ("{\"link_url\":\"javascript:alert(1)\",\"link_button_text\":\"Go\"}"), { {}, {}, {}, {}, {}, "Go" } },
        { "link with quotes", Server::ok ("{\"link_url\":\"https://quennel-audio.example/\\\"x\"}"), {} },
    };

    // No reply here names a picture, so a single request is the whole exchange and the image stays
    // null.
    for (const auto& c : cases)
    {
        const auto outcome = fetchWith ({ c.reply });
        EXPECT_EQ (outcome.readyCalls, 1) << c.name;
        EXPECT_EQ (outcome.requests.size(), 1u) << c.name << ": no picture to ask for";
        EXPECT_EQ (outcome.record.adPublicId, c.expected.adPublicId) << c.name;
        EXPECT_EQ (outcome.record.adCopy, c.expected.adCopy) << c.name;
        EXPECT_EQ (outcome.record.linkUrl, c.expected.linkUrl) << c.name;
        EXPECT_EQ (outcome.record.linkButtonText, c.expected.linkButtonText) << c.name;
        EXPECT_TRUE (outcome.image.isNull()) << c.name;
    }

    // The order of cleaning and cutting shows only when controls lie within the first 300
    // characters. Removing the four controls first leaves 450 characters, cut to 150 a's and 150
    // b's. Cutting first would leave only 146 b's, 296 characters in all.
    const auto longCopy = fetchWith ({ Server::ok ("{\"ad_copy\":" + juce::JSON::toString (juce::String (std::string (150, 'a') + "\t\x07\x1b\x7f" + std::string (300, 'b'))).toStdString() + "}") });
    EXPECT_EQ (longCopy.record.adCopy, juce::String (std::string (150, 'a') + std::string (150, 'b'))) << "controls go before the cut";
}

// The picture is deliberately served as text/plain: its bytes decide whether it decodes, not the
// type the server declares.
TEST_F (AdManagerTest, AGoodReplyFillsTheRecordAndAsksForItsPicture)
{
    const auto outcome = fetchWith ({ goodReply(), Server::ok (encodedPng (200, 150), "text/plain") });

    EXPECT_EQ (outcome.readyCalls, 1);
    EXPECT_EQ (outcome.record.adPublicId, "ad-17");
    EXPECT_EQ (outcome.record.adCopy, "Slow it down, way down");
    EXPECT_EQ (outcome.record.adCopyHighlighted, "way");
    EXPECT_EQ (outcome.record.linkUrl, "https://quennel-audio.example/offer");
    EXPECT_EQ (outcome.record.linkButtonText, "Try it");
    // This has to be an assertion that ends the test, because the next line reads the second
    // request.
    ASSERT_EQ (outcome.requests.size(), 2u);
    EXPECT_EQ (Server::requestLine (outcome.requests[1]), "GET /picture.png HTTP/1.1");
    EXPECT_EQ (outcome.image.getBounds(), juce::Rectangle<int> (200, 150)) << "a picture served as text still decodes";
}

// A picture that fails never costs the user the ad itself: the ready call still comes once, with a
// null image.
TEST_F (AdManagerTest, PicturesThatCannotBeFetchedOrAreTooLargeLeaveTheBannerWithoutOne)
{
    const auto fullPng = encodedPng (200, 150);
    // The target differs from the address first asked for, so a followed redirect would show up as
    // a third request.
    auto redirect = Server::withStatus (302);
    redirect.location = "{server}/picture.png";

    // No picture reply means that the address must be turned down before any request is made for
    // it.
    struct Case { const char* name; juce::String imageUrl; std::optional<Reply> picture; };
    // The JPEG and GIF headers are only 39 and 29 bytes long, yet declare 65535 pixels a side, so
    // a limit on bytes alone would let them through. The PNG of 1045 pixels is one wider than the
    // largest accepted width. The oversized body begins with a whole, decodable PNG and is padded
    // with zeros to one byte over the limit, so only its length can rule it out.
    const Case cases[] = {
        { "no address", "", std::nullopt },
        { "plain http elsewhere", "http://a.invalid/x.png", std::nullopt },
        { "file", "file:///etc/passwd", std::nullopt },
        { "ftp", "ftp://127.0.0.1/x", std::nullopt },
        { "https without host", "https://", std::nullopt },
        { "404", "{server}/p.png", Server::withStatus (404, fullPng) },
        { "302", "{server}/p.png", redirect },
        { "html as png", "{server}/p.png", Server::ok ("<html><body>no</body></html>", "image/png") },
        { "jpeg header 65535 square", "{server}/p.jpg", Server::ok (jpegHeader (65535, 65535), "image/jpeg") },
        { "gif header 65535 square", "{server}/p.gif", Server::ok (gifHeader (65535, 65535), "image/gif") },
        { "png one pixel too wide", "{server}/p.png", Server::ok (encodedPng (1045, 10), "image/png") },
        { "one byte over the limit", "{server}/p.png", Server::ok (fullPng + std::string (AdServiceEndpoints::maxPictureBytes + 1 - fullPng.size(), '\0')) },
        { "stalled", "{server}/p.png", Server::inMode (Mode::stall) },
    };

    for (const auto& c : cases)
    {
        // This list also serves as the expected number of requests: one when the address is
        // refused, two when the picture is asked for.
        std::vector<Reply> replies { pictureReplyFor (c.imageUrl) };
        if (c.picture.has_value())
            replies.push_back (*c.picture);

        const auto outcome = fetchWith (replies);
        EXPECT_EQ (outcome.readyCalls, 1) << c.name << ": the banner shows without a picture";
        EXPECT_TRUE (outcome.image.isNull()) << c.name;
        EXPECT_EQ (outcome.requests.size(), replies.size()) << c.name;
    }

    // A picture cut in half may decode in part or not at all, so both results are accepted. Only
    // the ready call and the upper bound on the width are fixed.
    const auto truncated = fetchWith ({ goodReply(), Server::ok (fullPng.substr (0, fullPng.size() / 2), "image/png") });
    EXPECT_EQ (truncated.readyCalls, 1);
    EXPECT_TRUE (truncated.image.isNull() || truncated.image.getWidth() <= 200) << "a cut picture is never larger";
}

TEST_F (AdManagerTest, APictureAsLargeAsAllowedDecodesAndABombNeverReachesTheDecoder)
{
    // Both sides are at their limit here, so a comparison that excluded the limit itself would
    // fail.
    const auto largest = fetchWith ({ goodReply(), Server::ok (encodedPng (1044, 886), "image/png") });
    EXPECT_EQ (largest.image.getBounds(), juce::Rectangle<int> (1044, 886));

    // The file carries 120 rows of 30001 bytes, a filter byte and 30000 grey pixels each, which is
    // 3600120 bytes before compression. Decoding the declared size would take 900000000 bytes even
    // at one byte a pixel.
    const auto bomb = pngBomb (30000, 30000, 120);
    ASSERT_GT (bomb.size(), 1000u);
    // The header must read correctly, or the picture would be turned down as unreadable and the
    // test would say nothing about its size.
    ASSERT_EQ (readDeclaredPictureSize (juce::MemoryBlock (bomb.data(), bomb.size())), juce::Rectangle<int> (30000, 30000));

    resetPeakResidentBytes();
    const auto before = peakResidentBytes();
    const auto outcome = fetchWith ({ goodReply(), Server::ok (bomb, "image/png") });

    EXPECT_EQ (outcome.readyCalls, 1);
    EXPECT_TRUE (outcome.image.isNull());
    // The bound is 64 MiB, far below the 900 million bytes that the declared picture would need,
    // but with room for the request's own buffers.
    EXPECT_LT (peakResidentBytes() - before, std::int64_t (64) << 20);
}

// The files below are changed at fixed offsets, so these indices depend on the exact layout that
// the header builders in the test support produce.
TEST_F (AdManagerTest, DeclaredSizesAreReadFromEveryKindOfHeader)
{
    // The signature, screen size and three further bytes take 13 bytes. The frame's comma stands
    // at 13 and its left and top at 14 to 17, which puts its width at 18 and 19, low byte first:
    // 0x03e8 is 1000.
    auto gifWithLargerFrame = gifHeader (10, 10);
    gifWithLargerFrame[18] = static_cast<char> (0xe8); // frame width 1000, screen still 10
    gifWithLargerFrame[19] = static_cast<char> (0x03);

    // The width starts at byte 16, after the 8-byte signature and the chunk's length and type,
    // high byte first. Setting the top byte to 0x80 turns 33 into 2147483681, more than a 32-bit
    // int can hold.
    auto pngWiderThanAnyInt = encodedPng (33, 17);
    pngWiderThanAnyInt[16] = static_cast<char> (0x80);

    // The JFIF part fills bytes 0 to 19 and the frame marker 0xff 0xc0 follows. Inserting one more
    // 0xff at 20 moves the marker's second byte to 22, where 0xc2 makes the frame progressive
    // instead of baseline.
    auto jpegWithFillAndProgressiveFrame = jpegHeader (640, 480);
    jpegWithFillAndProgressiveFrame.insert (20, "\xff"); // a fill byte before the marker
    jpegWithFillAndProgressiveFrame[22] = static_cast<char> (0xc2);

    struct Case { const char* name; std::string file; std::optional<juce::Rectangle<int>> size; };
    // The cuts fall just where the size is still incomplete: 24 bytes of JPEG end before the
    // frame's height, and 20 bytes of PNG include the width but not the height. A missing value
    // means that no size could be accepted, which also holds for each GIF.
    const Case cases[] = {
        { "png", encodedPng (33, 17), juce::Rectangle<int> (33, 17) },
        { "png width beyond int", pngWiderThanAnyInt, std::nullopt },
        { "gif, a kind never decoded", gifHeader (300, 200), std::nullopt },
        { "gif frame larger than its screen", gifWithLargerFrame, std::nullopt },
        { "jpeg", jpegHeader (640, 480), juce::Rectangle<int> (640, 480) },
        { "jpeg with fill byte, progressive", jpegWithFillAndProgressiveFrame, juce::Rectangle<int> (640, 480) },
        { "jpeg cut before its frame", jpegHeader (640, 480).substr (0, 24), std::nullopt },
        { "png cut in its header", encodedPng (33, 17).substr (0, 20), std::nullopt },
        { "html", "<html></html>", std::nullopt },
        { "empty", "", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readDeclaredPictureSize (juce::MemoryBlock (c.file.data(), c.file.size())), c.size) << c.name;
}

// The format is taken as an rvalue because writing is not a const operation, while callers want to
// pass a temporary.
std::string encoded (juce::ImageFileFormat&& format, const juce::Image& picture)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (picture, out);
    return toBytes (out.getMemoryBlock());
}

juce::Image decode (const std::string& file)
{
    // Uses the same limits as the largest picture accepted from the server above, so the small
    // pictures here are never refused for their size.
    return decodePictureWithin (juce::MemoryBlock (file.data(), file.size()), { 1044, 886 });
}

TEST (PictureDecoding, PicturesDecodeWithTheirColoursAndDamagedOnesGiveNothingOrLess)
{
    // One picture tests transparency through PNG, the other colour through JPEG, which has no
    // alpha channel.
    juce::Image translucent (juce::Image::ARGB, 40, 30, true);
    translucent.clear ({ 0, 0, 40, 30 }, juce::Colour (0x80ff0000));
    juce::Image opaque (juce::Image::RGB, 64, 48, false);
    opaque.clear (opaque.getBounds(), juce::Colour (0xff2060c0));

    const auto png = encoded (juce::PNGImageFormat(), translucent);
    auto jpegFormat = juce::JPEGImageFormat();
    // The highest quality keeps the coding loss small enough for the tolerance of 4 used below.
    jpegFormat.setQuality (1.0f);
    const auto jpeg = encoded (std::move (jpegFormat), opaque);

    const auto decodedPng = decode (png);
    ASSERT_EQ (decodedPng.getBounds(), translucent.getBounds());
    // The raw pixels are read because getPixelAt would undo the premultiplication. Full red at
    // alpha 0x80 is stored as 255 * 128 / 255, so red should be about 0x80 and not 0xff.
    const juce::Image::BitmapData stored (decodedPng, juce::Image::BitmapData::readOnly);
    const auto* translucentRed = reinterpret_cast<const juce::PixelARGB*> (stored.getPixelPointer (5, 5));
    EXPECT_EQ (translucentRed->getAlpha(), 0x80);
    EXPECT_NEAR (translucentRed->getRed(), 0x80, 3) << "stored premultiplied, as the framework draws it";
    EXPECT_EQ (translucentRed->getGreen() + translucentRed->getBlue(), 0);

    const auto decodedJpeg = decode (jpeg);
    ASSERT_EQ (decodedJpeg.getBounds(), opaque.getBounds());
    // The picture has a single colour, so any pixel would do.
    const auto colour = decodedJpeg.getPixelAt (20, 20);
    EXPECT_EQ (colour.getAlpha(), 0xff);
    EXPECT_NEAR (colour.getBlue(), 0xc0, 4);
    EXPECT_NEAR (colour.getRed(), 0x20, 4);

    // The first half, headers included, stays intact, so the decoder gets as far as the picture
    // data. There every seventh byte becomes 0xff, the byte that introduces a marker in a JPEG.
    auto scrambledJpeg = jpeg;
    for (auto i = scrambledJpeg.size() / 2; i < scrambledJpeg.size(); i += 7)
        scrambledJpeg[i] = static_cast<char> (0xff);

    // The damage covers files cut halfway, a JPEG cut early, scrambled data, and GIF headers both
    // cut and whole.
    for (const auto& damaged : { png.substr (0, png.size() / 2), jpeg.substr (0, jpeg.size() / 2), jpeg.substr (0, 200),
                                 scrambledJpeg, gifHeader (4, 4).substr (0, 20), gifHeader (4, 4) })
    {
        const auto picture = decode (damaged); // must not crash
        // Decoders may return the part they could read, so a picture is allowed, but never one
        // larger than the 64 x 48 source.
        EXPECT_TRUE (picture.isNull() || (picture.getWidth() <= 64 && picture.getHeight() <= 48));
    }
}

// The framework's GIF decoder writes outside its buffers on crafted files, so no GIF reaches it,
// however well-formed: a crafted one and a plain red 2 x 2 picture give nothing alike.
TEST (PictureDecoding, GifPicturesAreRefusedBeforeAnyDecoder)
{
    for (const char* hex : { "47494638376120003b000505d82c221e241c020105017453",
                             "47494638396102000200f00000ff000000000021f90400000000002c00000000020002000002028451003b" })
    {
        juce::MemoryBlock gif;
        gif.loadFromHexString (hex);
        EXPECT_TRUE (decodePictureWithin (gif, { 1044, 886 }).isNull()) << hex;
    }
}

TEST_F (AdManagerTest, TheAdRequestPostsProductThenInstanceAndIsSentOnce)
{
    // The stall keeps the first request unanswered for as long as the test needs it to be in
    // flight.
    Server server ({ Server::inMode (Mode::stall) });
    {
        AdManager manager (loopbackEndpoints (server));
        manager.fetchAdvertisement();
        // Without this wait the second call might come before the first request had reached the
        // server, and the test would not show what it claims.
        ASSERT_TRUE (server.waitForRequests (1));

        manager.fetchAdvertisement(); // while the first still waits: nothing more is sent
        // Gives a wrongly sent second request time to arrive before the manager goes away.
        dispatchMessagesFor (200);
    }
    // The manager is already destroyed here. Releasing the server and waiting for the workers
    // makes the request count final.
    server.releaseStall();
    environment.waitForRetiredWorkers();

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (Server::requestLine (requests[0]), "POST /ad HTTP/1.1");
    EXPECT_EQ (Server::requestBody (requests[0]),
               "product_id=" + HiddenText::productId().toStdString() + "&instance_id=" + environment.instanceId().toStdString());
}

TEST_F (AdManagerTest, AsShippedAndOfflineTheRequestEndsWithoutAnAd)
{
    int readyCalls = 0;
    AdManager manager; // the production service, whose reserved name never resolves
    manager.onAdReady = [&readyCalls] { ++readyCalls; };
    manager.fetchAdvertisement();
    // A manager that never sent anything would also end without an ad, so the pending work is
    // checked right after the call, before any message is dispatched.
    ASSERT_TRUE (manager.hasPendingWork()) << "the request was sent";

    // Within the connection time-out even where name lookups go unanswered.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return ! manager.hasPendingWork(); }, 30000));
    dispatchMessagesFor (50);
    EXPECT_EQ (readyCalls, 0);
    EXPECT_TRUE (manager.record.adPublicId.isEmpty());
}

TEST_F (AdManagerTest, NoInstanceIdentifierMeansNoRequest)
{
    // The identifier must be gone before the manager is asked for an ad. A good reply is still on
    // offer, so a request sent by mistake would be seen both in the list and as a ready call.
    environment.removeInstanceId();
    const auto outcome = fetchWith ({ goodReply() });

    EXPECT_TRUE (outcome.requests.empty());
    EXPECT_EQ (outcome.readyCalls, 0);
}

TEST_F (AdManagerTest, TheViewReportPostsTheAdAndTheInstanceUnlessTheAdHasNoIdentifier)
{
    // The expected report is the whole request body, or no value when no report may be sent.
    struct Case { std::string reply; std::optional<std::string> expectedReport; };
    const Case cases[] = {
        { "{\"ad_public_id\":\"ad-17\"}", "placement_id=ad-17&instance_id=" + environment.instanceId().toStdString() },
        { "{\"ad_public_id\":\"\",\"ad_copy\":\"x\"}", std::nullopt },
    };

    for (const auto& c : cases)
    {
        // The report's reply is 100000 bytes that are not JSON. Nothing is expected of it except
        // that the work still comes to an end.
        Server server ({ Server::ok (c.reply), Server::ok (std::string (100000, 'x')) });
        {
            AdManager manager (loopbackEndpoints (server));
            bool ready = false;
            manager.onAdReady = [&ready] { ready = true; };
            manager.fetchAdvertisement();
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return ready; }));

            // The report names the ad by its identifier, so it can be made only after the ready
            // call, when the record has been filled.
            manager.registerAdView();
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return ! manager.hasPendingWork(); }));
        }
        environment.waitForRetiredWorkers();

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), c.expectedReport.has_value() ? 2u : 1u);
        if (c.expectedReport.has_value())
        {
            EXPECT_EQ (Server::requestLine (requests[1]), "POST /view HTTP/1.1");
            EXPECT_EQ (Server::requestBody (requests[1]), *c.expectedReport);
        }
    }
}

TEST_F (AdManagerTest, DestroyingTheManagerWhileAWorkerIsStalledDeliversNothingAndEndsTheWorker)
{
    // The last field is the number of requests the server must have seen before the manager is
    // destroyed: one while the ad request hangs, two while the picture does.
    struct Case { const char* name; std::vector<Reply> replies; std::size_t stalledRequest; };
    const Case cases[] = {
        { "ad request", { Server::inMode (Mode::stall) }, 1 },
        { "picture", { goodReply(), Server::inMode (Mode::stall) }, 2 },
    };

    for (const auto& c : cases)
    {
        Server server (c.replies);
        auto endpoints = loopbackEndpoints (server);
        // With two minutes allowed, the client's own limits can't be what ends the worker, which
        // leaves the cancel on destruction as the cause.
        endpoints.adReplyLimits.connectionTimeoutMs = endpoints.pictureLimits.connectionTimeoutMs = 120000;
        endpoints.adReplyLimits.totalTimeoutMs = endpoints.pictureLimits.totalTimeoutMs = 120000;

        int readyCalls = 0;
        {
            AdManager manager (endpoints);
            manager.onAdReady = [&readyCalls] { ++readyCalls; };
            manager.fetchAdvertisement();
            // Messages are dispatched while waiting because the picture request goes out only
            // after the ad reply has been handled.
            ASSERT_TRUE (dispatchMessagesUntil ([&] { return server.requests().size() == c.stalledRequest; })) << c.name;
        }

        environment.waitForRetiredWorkers(); // the cancel ends the worker; the server still holds on
        EXPECT_FALSE (server.stallEndedByItself()) << c.name;
        server.releaseStall();
        ASSERT_TRUE (dispatchPostedMessages()) << c.name; // the workers have ended: all they deliver is posted
        // In the picture case a good ad reply had already arrived, so a count of zero also shows
        // that the ready call waits for the picture request to end.
        EXPECT_EQ (readyCalls, 0) << c.name;
    }
}
} // namespace
