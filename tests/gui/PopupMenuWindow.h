#pragma once

#include "PeerMouse.h"

// Finding an open popup menu's window and choosing its items through its own peer.
namespace popupMenuTesting
{
// Waits (at most two seconds) for a menu window beside `ours` to show.
inline juce::Component* waitForMenuWindow (const juce::Component& ours)
{
    juce::Component* menu = nullptr;
    widgetTesting::pumpUntil ([&] { return (menu = findMenuWindow (ours)) != nullptr && menu->getPeer() != nullptr; });
    return menu;
}

inline juce::StringArray itemTitles (juce::Component& menuWindow)
{
    juce::StringArray titles;
    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && child->isVisible())
            titles.add (handler->getTitle());
    return titles;
}

// Clicks the item with `title`. A menu takes no release in its first quarter second, so that
// the press that opened it cannot choose an item; this waits that out first. False when the
// menu has no such item or closed before the click.
inline bool chooseItem (juce::Component& menuWindow, const juce::String& title)
{
    juce::Component* item = nullptr;
    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && child->isVisible() && handler->getTitle() == title)
            item = child;
    if (item == nullptr)
        return false;

    const auto centre = item->getBounds().getCentre().toFloat();
    const juce::Component::SafePointer<juce::Component> menuAlive (&menuWindow);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    if (menuAlive == nullptr)
        return false;

    auto& menuPeer = *menuWindow.getPeer();
    PeerMouse::moveDisplayPointerAndSend (menuPeer, centre, {});
    PeerMouse::settle();
    PeerMouse::send (menuPeer, centre, juce::ModifierKeys::leftButtonModifier);
    PeerMouse::send (menuPeer, centre, {});
    return true;
}
} // namespace popupMenuTesting
