#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The size a PNG or JPEG file declares in its header, read without decoding anything, so that a
// small file declaring an enormous picture can be refused before the decoder reserves memory for
// it. Nothing for any other kind of file or a header cut short.
std::optional<juce::Rectangle<int>> readDeclaredPictureSize (const juce::MemoryBlock& file);

// The picture in the file, or a null image when its kind is unknown, its declared size is empty
// or larger than maxSize on either side, or it cannot be decoded. What the file claims to be
// does not matter; only its contents decide.
//
// PNG and JPEG files are decoded here with the system's libraries directly: the framework's
// loaders, built against those libraries, crash on a damaged file (their error handlers
// return where the libraries require them not to). A PNG file must hold every chunk it
// declares, up to its end chunk. Other kinds, GIF among them, are refused: the
// ad service sends PNG or JPEG, and the framework's own GIF decoder writes outside its buffers
// on crafted input, which a picture from the network must never reach.
juce::Image decodePictureWithin (const juce::MemoryBlock& file, juce::Rectangle<int> maxSize);
