/*
 * Serialises a dialog description into the flat run of 16-bit words that Windows parses when it
 * creates the dialog. buildDialogTemplate writes a header and then one record per control, asking
 * classFor for the window class and styles and appending through a TemplateWriter. Fields are
 * found by position alone, so a write that is added, dropped, moved or changed in width shifts the
 * meaning of what follows.
 */
#include "win32_dialog_template.hpp"

#include "platform/system/win32/utf16.hpp"

#include <windows.h>
#include <commctrl.h>
#include <cstring>

namespace tinkerloom::platform {

namespace {

class TemplateWriter {
public:
    void word(std::uint16_t value) { words_.push_back(value); }
    // Low word first, the little-endian order Windows reads: 0x00010002 is stored as 0x0002,
    // 0x0001.
    void dword(std::uint32_t value) {
        word(static_cast<std::uint16_t>(value & 0xFFFFu));
        word(static_cast<std::uint16_t>(value >> 16));
    }
    // Negative values keep their two's complement bits, so -1 is stored as 0xFFFF.
    void shortValue(int value) {
        word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    // A null-terminated UTF-16 string.
    void text(const char* utf8) {
        // A null pointer gives the same single zero word as an empty string, since the field
        // itself must still be there.
        if (utf8 != nullptr) {
            for (const wchar_t unit : utf16FromUtf8(utf8)) {
                word(static_cast<std::uint16_t>(unit));
            }
        }
        word(0);
    }
    // Counts from the start of the template: after 33 words one zero is added, after 34 none.
    void alignToDword() {
        if (words_.size() % 2 != 0) {
            word(0);
        }
    }
    // Moves the words out, so this must be the last call on a writer.
    std::vector<std::uint16_t> take() { return std::move(words_); }

private:
    std::vector<std::uint16_t> words_;
};

struct ControlClass {
    std::uint16_t atom;  // a predefined class, or 0
    const wchar_t* name; // used when atom is 0
    std::uint32_t style;
    std::uint32_t extendedStyle;
};

constexpr std::uint16_t buttonAtom = 0x0080;
constexpr std::uint16_t staticAtom = 0x0082;

ControlClass classFor(const DialogControlTemplate& control) {
    const std::uint32_t common = WS_CHILD | WS_VISIBLE | (control.tabStop ? WS_TABSTOP : 0u);
    switch (control.kind) {
    case ControlKind::groupBox:
        return {buttonAtom, nullptr, common | BS_GROUPBOX, 0};
    case ControlKind::slider:
        return {0, TRACKBAR_CLASSW, common | TBS_HORZ | TBS_BOTH | TBS_NOTICKS, 0};
    case ControlKind::label:
        // WS_GROUP makes each label start a new group for arrow-key navigation.
        return {staticAtom, nullptr, common | WS_GROUP | (control.alignRight ? SS_RIGHT : SS_LEFT),
                control.alignRight ? static_cast<std::uint32_t>(WS_EX_RIGHT) : 0u};
    case ControlKind::checkBox:
        return {buttonAtom, nullptr, common | BS_AUTOCHECKBOX, 0};
    }
    return {staticAtom, nullptr, common, 0};
}

} // namespace

std::vector<std::uint16_t> buildDialogTemplate(const DialogTemplate& dialogTemplate) {
    TemplateWriter out;
    const std::uint32_t style =
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;
    out.word(1);      // dlgVer
    out.word(0xFFFF); // signature: extended template
    out.dword(0);     // helpID
    out.dword(0);     // exStyle
    out.dword(style);
    // Must equal the number of records the loop below writes, as Windows reads that many.
    out.word(static_cast<std::uint16_t>(dialogTemplate.controls.size()));
    out.shortValue(dialogTemplate.placement.x);
    out.shortValue(dialogTemplate.placement.y);
    out.shortValue(dialogTemplate.placement.width);
    out.shortValue(dialogTemplate.placement.height);
    out.word(0); // no menu
    out.word(0); // the predefined dialog class
    out.text(dialogTemplate.title);
    // The four font fields from here on are read only because the style has DS_SETFONT; flag and
    // fields must stay together.
    out.word(static_cast<std::uint16_t>(dialogTemplate.fontPointSize));
    out.word(FW_NORMAL);
    out.word(0); // italic (low byte) and character set (high byte): not italic, default
    out.text("MS Shell Dlg");

    for (const DialogControlTemplate& control : dialogTemplate.controls) {
        // Texts vary in length, so the previous record or the header may end on an odd word, while
        // each record must start on a DWORD boundary.
        out.alignToDword();
        const ControlClass kind = classFor(control);
        out.dword(0); // helpID
        out.dword(kind.extendedStyle);
        out.dword(kind.style);
        out.shortValue(control.placement.x);
        out.shortValue(control.placement.y);
        out.shortValue(control.placement.width);
        out.shortValue(control.placement.height);
        // A control without an id gets the static id -1, as resource compilers give it.
        out.dword(control.id != 0 ? control.id : 0xFFFFFFFFu);
        // 0xFFFF announces a class atom in the next word; otherwise the class is a zero-terminated
        // name.
        if (kind.atom != 0) {
            out.word(0xFFFF);
            out.word(kind.atom);
        } else {
            for (const wchar_t* unit = kind.name; *unit != L'\0'; ++unit) {
                out.word(static_cast<std::uint16_t>(*unit));
            }
            out.word(0);
        }
        out.text(control.text);
        out.word(0); // no creation data
    }
    return out.take();
}

} // namespace tinkerloom::platform
