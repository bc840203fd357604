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

// Every menu window showing beside `ours`, a submenu after the menu it opened from.
inline std::vector<juce::Component*> menuWindows (const juce::Component& ours)
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &ours && c->isShowing() && c->getPeer() != nullptr)
            windows.push_back (c);
    return windows;
}

inline juce::Component* findItem (juce::Component& menuWindow, const juce::String& title)
{
    for (auto* child : menuWindow.getChildren())
        if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && child->isVisible() && handler->getTitle() == title)
            return child;
    return nullptr;
}

// Rests the pointer on the item with `title` and waits (at most two seconds) for the submenu it
// opens. Null when the menu has no such item or no submenu showed.
inline juce::Component* openSubmenu (const juce::Component& ours, juce::Component& menuWindow, const juce::String& title)
{
    auto* item = findItem (menuWindow, title);
    if (item == nullptr)
        return nullptr;

    const auto before = menuWindows (ours).size();
    const auto centre = item->getBounds().getCentre().toFloat();
    auto& menuPeer = *menuWindow.getPeer();
    PeerMouse::moveDisplayPointerAndSend (menuPeer, centre.translated (-1.0f, 0.0f), {});
    PeerMouse::moveDisplayPointerAndSend (menuPeer, centre, {});
    juce::Component* submenu = nullptr;
    widgetTesting::pumpUntil ([&] {
        const auto windows = menuWindows (ours);
        submenu = windows.size() > before ? windows.back() : nullptr;
        return submenu != nullptr;
    });
    return submenu;
}

// Clicks the item with `title`. A menu takes no release in its first quarter second, so that
// the press that opened it cannot choose an item; this waits that out first. False when the
// menu has no such item or closed before the click.
inline bool chooseItem (juce::Component& menuWindow, const juce::String& title)
{
    auto* item = findItem (menuWindow, title);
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
