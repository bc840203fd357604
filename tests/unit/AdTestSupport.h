#pragma once

#include "ads/AdComponent.h"
#include "services/HiddenText.h"
#include "services/WebAddressPolicy.h"
#include "services/WebWorkerReaper.h"
#include "support/LoopbackHttpServer.h"
#include "unit/ServicesTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

// What the ad tests share: a private settings folder (so the settings manager finds an
// instance identifier of its own), plain http to the loopback server, loopback endpoints with
// short time limits, the reaper a processor would hold, and pictures made to order.
namespace AdTestSupport
{
using Reply = LoopbackHttpServer::Reply;
using Mode = LoopbackHttpServer::Mode;

inline AdServiceEndpoints loopbackEndpoints (const LoopbackHttpServer& server)
{
    WebRequestLimits limits;
    limits.connectionTimeoutMs = 1000;
    limits.totalTimeoutMs = 2000;

    AdServiceEndpoints endpoints;
    endpoints.adRequestAddress = server.url ("/ad");
    endpoints.productIdParameter = "product_id";
    endpoints.adRequestMethod = HiddenText::postMethod();
    endpoints.viewReportAddress = server.url ("/view");
    endpoints.adIdParameter = "placement_id";

    endpoints.adReplyLimits = endpoints.pictureLimits = endpoints.viewReportLimits = limits;
    endpoints.adReplyLimits.maxBodyBytes = AdServiceEndpoints::maxAdReplyBytes;
    endpoints.pictureLimits.maxBodyBytes = AdServiceEndpoints::maxPictureBytes;
    endpoints.viewReportLimits.maxBodyBytes = AdServiceEndpoints::maxViewReportReplyBytes;
    return endpoints;
}

// Plain http to the loopback server, and the reaper a processor would hold.
class LoopbackAdWorkers
{
public:
    // Waits until the reaper has ended every worker handed to it.
    void waitForRetiredWorkers() { reaper->waitUntilIdle(); }

private:
    LoopbackHttpAllowance plainHttpToLoopback;
    juce::SharedResourcePointer<WebWorkerReaper> reaper;
};

class AdEnvironment : public LoopbackAdWorkers
{
public:
    juce::String instanceId() const
    {
        return SettingsManager().getValue (HiddenText::instanceIdKey());
    }

    void removeInstanceId() const
    {
        SettingsManager().setValue (HiddenText::instanceIdKey(), {});
    }

private:
    ServicesTestSupport::TemporaryFolder config;
    ServicesTestSupport::ScopedEnvironmentVariable xdgConfig { "XDG_CONFIG_HOME", config.folder.getFullPathName().toStdString() };
};

// One of the banner's three buttons, by its component ID.
inline SvgButton& buttonWithId (AdComponent& banner, const juce::String& id)
{
    auto* button = dynamic_cast<SvgButton*> (banner.findChildWithID (id));
    EXPECT_NE (button, nullptr) << id;
    return *button;
}

// A JSON reply naming the fields given; the picture address is left out when empty.
inline std::string adReplyJson (const juce::String& imageUrl, const juce::String& linkUrl = "https://quennel-audio.example/offer")
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("ad_public_id", "ad-17");
    object->setProperty ("ad_copy", "Slow it down, way down");
    object->setProperty ("ad_copy_highlighted", "way");
    if (imageUrl.isNotEmpty())
        object->setProperty ("image_url", imageUrl);
    object->setProperty ("link_url", linkUrl);
    object->setProperty ("link_button_text", "Try it");
    return juce::JSON::toString (juce::var (object), true).toStdString();
}

inline std::string toBytes (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline std::string encodedPng (int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    picture.clear (picture.getBounds(), juce::Colour (0xff3366cc));

    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return toBytes (out.getMemoryBlock());
}

inline void appendBigEndian32 (std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char> ((value >> shift) & 0xff);
}

inline void appendPngChunk (std::string& out, const char* type, const std::string& data)
{
    appendBigEndian32 (out, static_cast<std::uint32_t> (data.size()));
    const std::string typed = type + data;
    out += typed;
    appendBigEndian32 (out, static_cast<std::uint32_t> (::crc32 (0, reinterpret_cast<const Bytef*> (typed.data()), static_cast<uInt> (typed.size()))));
}

// A well-formed grey PNG that declares the given size but carries only the first rows, as a
// decompression bomb would: small on the wire, enormous once decoded.
inline std::string pngBomb (std::uint32_t width, std::uint32_t height, std::uint32_t rowsCarried)
{
    std::string header;
    appendBigEndian32 (header, width);
    appendBigEndian32 (header, height);
    header += std::string ("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace

    const std::string rows (static_cast<std::size_t> (width + 1) * rowsCarried, '\0');
    std::vector<Bytef> compressed (::compressBound (static_cast<uLong> (rows.size())));
    auto compressedSize = static_cast<uLongf> (compressed.size());
    ::compress2 (compressed.data(), &compressedSize, reinterpret_cast<const Bytef*> (rows.data()), static_cast<uLong> (rows.size()), 9);

    std::string png ("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk (png, "IHDR", header);
    appendPngChunk (png, "IDAT", std::string (reinterpret_cast<const char*> (compressed.data()), compressedSize));
    return png;
}

// The start of a baseline JPEG: a JFIF segment, then a frame header for the given size.
inline std::string jpegHeader (int width, int height)
{
    std::string jpeg ("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    jpeg += std::string ("\xff\xc0\x00\x11\x08", 5);
    jpeg += static_cast<char> (height >> 8);
    jpeg += static_cast<char> (height & 0xff);
    jpeg += static_cast<char> (width >> 8);
    jpeg += static_cast<char> (width & 0xff);
    jpeg += std::string ("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return jpeg;
}

// A GIF whose screen and first frame both declare the given size.
inline std::string gifHeader (int width, int height)
{
    const auto littleEndian = [] (int v) { return std::string { static_cast<char> (v & 0xff), static_cast<char> (v >> 8) }; };
    std::string gif ("GIF89a");
    gif += littleEndian (width) + littleEndian (height) + std::string ("\x00\x00\x00", 3);
    gif += "," + littleEndian (0) + littleEndian (0) + littleEndian (width) + littleEndian (height) + std::string ("\x00\x02\x02\x4c\x01\x00;", 7);
    return gif;
}
} // namespace AdTestSupport
