// The terms of the window system contract: the menu, dialog and keys its cases use, what an
// adaptor reports of the windows, and how the cases describe the messages they saw.
#pragma once

#include "platform/window/window_system.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tinkerloom::platform {

// Names the kinds in GoogleTest's messages.
inline void PrintTo(MessageKind kind, std::ostream* stream) {
    switch (kind) {
    case MessageKind::size:
        *stream << "size";
        return;
    case MessageKind::paint:
        *stream << "paint";
        return;
    case MessageKind::close:
        *stream << "close";
        return;
    case MessageKind::keyDown:
        *stream << "keyDown";
        return;
    case MessageKind::keyUp:
        *stream << "keyUp";
        return;
    case MessageKind::command:
        *stream << "command";
        return;
    case MessageKind::dropFiles:
        *stream << "dropFiles";
        return;
    case MessageKind::quit:
        *stream << "quit";
        return;
    case MessageKind::initDialog:
        *stream << "initDialog";
        return;
    case MessageKind::horizontalScroll:
        *stream << "horizontalScroll";
        return;
    }
    *stream << static_cast<int>(kind);
}

} // namespace tinkerloom::platform

namespace tinkerloom::platform::contract {

// How long a check waits for the desktop to deliver before it gives up: long enough for a
// machine with every core busy.
inline constexpr std::chrono::seconds patience{120};

inline constexpr std::array<MenuItemTemplate, 7> contractMenu{{
    {"&File", "&Open...\tF1", 101, false, false},
    {"&Run", "&Go\tF2", 102, true, false},
    {"&Run", "&Stop", 103, false, false},
    {"&Run", "One", 201, false, false, "&Pick", true, true},
    {"&Run", "Two", 202, false, false, "&Pick", true, false},
    {"&Run", "Three", 203, false, false, "&Pick", true, false},
    {"&Run", "&Last", 104, false, false},
}};
inline constexpr const MenuItemTemplate& openItem = contractMenu[0];
inline constexpr const MenuItemTemplate& goItem = contractMenu[1];
inline constexpr const MenuItemTemplate& stopItem = contractMenu[2];
inline constexpr const MenuItemTemplate& oneItem = contractMenu[3];
inline constexpr const MenuItemTemplate& twoItem = contractMenu[4];
inline constexpr const MenuItemTemplate& threeItem = contractMenu[5];
inline constexpr const MenuItemTemplate& lastItem = contractMenu[6]; // also the marker

// The menu bar as a user sees it: a line per menu, item and submenu, in order, indented two
// spaces per level.
using MenuLayout = std::vector<std::string>;

struct ShownMenuItem {
    bool found = false;
    bool enabled = false;
    bool radio = false;
    bool checked = false;
};

inline constexpr std::uint32_t sliderId = 11;
inline constexpr std::uint32_t labelId = 12;
inline constexpr std::uint32_t checkBoxId = 13;
inline constexpr std::array<DialogControlTemplate, 4> contractControls{{
    {ControlKind::groupBox, 0, "Group", {4, 4, 100, 40}, false, false},
    {ControlKind::slider, sliderId, nullptr, {10, 10, 80, 12}, false, true},
    {ControlKind::label, labelId, "9999", {10, 26, 40, 8}, true, false},
    {ControlKind::checkBox, checkBoxId, "Tick", {10, 50, 40, 10}, false, true},
}};
// Placed away from the owner's corner.
inline const DialogTemplate contractDialog{
    "Contract dialog", {12, 20, 120, 70}, 8, contractControls};

struct ShownDialog {
    bool shown = false;
    bool ownedByTheMainWindow = false;
    bool modeless = false; // the owner takes input while the dialog is open
};

// Keys a user presses, and the code each has in the layer. The digits and letters are keys by
// place: the key where a US keyboard has Q is Q whatever the layout prints on it.
enum class UserKey : std::uint8_t {
    letterQ,
    digit7,
    frenchAWhereQIs, // the key where Q is, on a French layout: it types A
    germanZWhereYIs, // the key where Y is, on a German layout: it types Z
    f1,
    f2,
    f4,
    escape,
    space,
    tab,
    right
};
enum class KeyAction : std::uint8_t { press, repeat, release };

struct KeyCase {
    UserKey key;
    const char* name;
    KeyCode code;
};
inline constexpr std::array<KeyCase, 8> keyCases{{
    {UserKey::letterQ, "Q", keyForLetter('Q')},
    {UserKey::digit7, "7", keyForDigit(7)},
    {UserKey::frenchAWhereQIs, "A on a French layout, where Q is", keyForLetter('Q')},
    {UserKey::germanZWhereYIs, "Z on a German layout, where Y is", keyForLetter('Y')},
    {UserKey::f1, "F1", keyF1},
    {UserKey::f4, "F4", keyF4},
    {UserKey::escape, "Esc", keyEscape},
    {UserKey::space, "Space, which the layer does not tell apart", keyUnknown},
}};

inline std::string kindName(MessageKind kind) {
    std::ostringstream name;
    PrintTo(kind, &name);
    return name.str();
}

inline std::string describe(const std::vector<Message>& messages) {
    std::ostringstream text;
    text << messages.size() << " message(s):";
    for (const Message& message : messages) {
        text << " [" << kindName(message.kind) << " window " << message.window;
        if (message.kind == MessageKind::keyDown || message.kind == MessageKind::keyUp) {
            text << " key 0x" << std::hex << message.key << std::dec;
        }
        if (message.kind == MessageKind::command || message.kind == MessageKind::horizontalScroll) {
            text << " id " << message.id;
        }
        if (message.kind == MessageKind::quit) {
            text << " exit code " << message.exitCode;
        }
        for (const std::string& path : message.paths) {
            text << " \"" << path << '"';
        }
        text << ']';
    }
    return text.str();
}

inline std::vector<MessageKind> kindsOf(const std::vector<Message>& messages) {
    std::vector<MessageKind> kinds;
    for (const Message& message : messages) {
        kinds.push_back(message.kind);
    }
    return kinds;
}

// A 16 x 16 icon file of one colour, which every system reads: a directory of one image, then
// the image as a bitmap of 32 bits a pixel, twice as high as the icon (its colours, then its
// mask of one bit a pixel, rows padded to four bytes). Little-endian throughout.
inline std::vector<std::uint8_t> iconFileBytes() {
    constexpr std::uint32_t side = 16;
    constexpr std::uint32_t colourBytes = side * side * 4;
    constexpr std::uint32_t maskBytes = side * 4;
    constexpr std::uint32_t headerBytes = 40;
    std::vector<std::uint8_t> bytes;
    // A value of `size` bytes, at most four.
    const auto add = [&bytes](std::uint32_t value, int size) {
        for (int index = 0; index < size; ++index) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
        }
    };
    add(0, 2); // the directory: reserved, an icon, one image
    add(1, 2);
    add(1, 2);
    add(side, 1); // its entry: width, height, no palette, reserved, planes, bits a pixel,
    add(side, 1); // size and offset of the image
    add(0, 1);
    add(0, 1);
    add(1, 2);
    add(32, 2);
    add(headerBytes + colourBytes + maskBytes, 4);
    add(6 + 16, 4);
    add(headerBytes, 4); // the bitmap's header
    add(side, 4);
    add(2 * side, 4);
    add(1, 2);
    add(32, 2);
    add(0, 4); // uncompressed
    add(colourBytes + maskBytes, 4);
    add(0, 4);
    add(0, 4);
    add(0, 4);
    add(0, 4);
    for (std::uint32_t pixel = 0; pixel < side * side; ++pixel) {
        add(0xFF3080C0u, 4); // opaque, blue-grey
    }
    bytes.insert(bytes.end(), maskBytes, 0); // every pixel shows
    return bytes;
}

} // namespace tinkerloom::platform::contract
