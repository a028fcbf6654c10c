#include "zu/gui/OrderDisplay.h"

#include "zu/gui/ZuLookAndFeel.h"

#include "ZuResources.h"

namespace zu
{

juce::Image badgePicture()
{
    return juce::ImageCache::getFromMemory(ZuResources::MorvaneDodoverlogo40x40_png,
                                           ZuResources::MorvaneDodoverlogo40x40_pngSize);
}

OrderDisplay::OrderDisplay() : image(badgePicture()), font(juce::Font(createBoldTypeface()).withHeight(25.0f))
{
    // The cache hands every badge the same picture: fade a copy of our own,
    // or each new badge would fade the one all of them share.
    image.duplicateIfShared();
    image.multiplyAllAlphas(0.8f);
}

OrderDisplay::~OrderDisplay()
{
    font = juce::Font();
    image = juce::Image();
}

void OrderDisplay::paint(juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setFont(font);
    g.setColour(juce::Colour(0xffffffff));
    g.drawText(juce::String(order), getLocalBounds(), juce::Justification::centred, false);
}

} // namespace zu
