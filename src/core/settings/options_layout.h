#pragma once
// The Options dialog's layout as data: its window, its groups and its buttons, in twips, 1440 to
// the inch, as the dialog has always been laid out. The fields inside the groups are placed by
// the settings rows they edit (settings_schema.h). Any front end draws the dialog from this and
// the rows alone, so the layout is written once, free of any toolkit.

#include <cstdint>
#include <span>
#include <string_view>

namespace mvs {

/// A place and size in twips, within the window or within a group.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const TwipRect&) const = default;
};

/// The groups of the dialog, in the order the Tab key visits them.
enum class OptionsGroup : std::uint8_t {
    Com,
    Server,
    Email,
    StatusMessages,  ///< the status message table, an editor of its own
    Timeout,
};

struct OptionsGroupLayout {
    OptionsGroup group{};
    std::string_view caption{};
    TwipRect place{};  ///< within the window
};

/// How a field of a settings row is drawn.
enum class OptionsControl : std::uint8_t {
    None,        ///< the setting is not edited in the dialog
    TextBox,     ///< a one-line text field, its label at its left
    Password,    ///< a text field that shows each character as "*"
    DeviceList,  ///< an editable list of the serial devices, empty for the port number's own
    CheckBox,    ///< a check box, its label as its caption
};

/// Where and how the dialog shows one setting.
struct OptionsPlacement {
    OptionsControl control = OptionsControl::None;
    /// The control's name, by which tests and tools find it.
    std::string_view name{};
    OptionsGroup group{};
    /// The Tab key's order over the whole dialog, from 1.
    int tabIndex = 0;
    TwipRect place{};  ///< within the group
    /// The label beside a field, or a check box's caption.
    std::string_view label{};
    TwipRect labelPlace{};  ///< within the group; unused for a check box
    std::string_view toolTip{};
};

/// The dialog's buttons, left to right; the Tab key visits them in this order after the groups.
enum class OptionsButton : std::uint8_t { Defaults, Ok, Cancel };

struct OptionsButtonLayout {
    OptionsButton button{};
    std::string_view name{};
    std::string_view caption{};  ///< "&" marks the access key
    TwipRect place{};
};

struct OptionsDialogLayout {
    std::string_view caption{};
    int width = 0;   ///< the window's fixed size
    int height = 0;  ///< the window's fixed size
    /// The places are laid out for a face of this size, as dialogs of this kind are.
    int fontPointSize = 0;
    std::span<const OptionsGroupLayout> groups{};
    std::span<const OptionsButtonLayout> buttons{};
};

const OptionsDialogLayout& optionsDialogLayout();

/// The rows of the "Status Messages" group, places within the group: row r is moved down by
/// r times the row pitch.
struct StatusEditorLayout {
    TwipRect number{};  ///< the status number's label (Label5)
    TwipRect text{};    ///< its text (Text4)
    TwipRect check{};   ///< its high-priority box (Check1)
    int rowPitch = 0;
    TwipRect scrollBar{};  ///< the pages' scroll bar (VScroll1)
    int textLength = 0;    ///< characters a status text holds
    std::string_view checkCaption{};
};

const StatusEditorLayout& statusEditorLayout();

}  // namespace mvs
