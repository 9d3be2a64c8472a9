#include "core/settings/options_layout.h"

#include <array>

namespace mvs {
namespace {

constexpr int kButtonTop = 5415;
constexpr int kButtonWidth = 1215;
constexpr int kButtonHeight = 375;

constexpr auto kGroups = std::to_array<OptionsGroupLayout>({
    {OptionsGroup::Com, "COM Settings (connection to base radio)", {120, 120, 3975, 1455}},
    {OptionsGroup::Server, "Zantor Server", {120, 1680, 3975, 1575}},
    {OptionsGroup::Email, "Email Zantor Server", {120, 3360, 3975, 1935}},
    {OptionsGroup::StatusMessages, "Status Messages", {4200, 120, 4575, 4095}},
    {OptionsGroup::Timeout, "Status Timeout", {4200, 4320, 4575, 975}},
});

constexpr auto kButtons = std::to_array<OptionsButtonLayout>({
    {OptionsButton::Defaults,
     "Command3",
     "&Defaults",
     {120, kButtonTop, kButtonWidth, kButtonHeight}},
    {OptionsButton::Ok, "Command1", "OK", {6225, kButtonTop, kButtonWidth, kButtonHeight}},
    {OptionsButton::Cancel, "Command2", "Cancel", {7560, kButtonTop, kButtonWidth, kButtonHeight}},
});

constexpr OptionsDialogLayout kLayout{
    .caption = "Options",
    .width = 8895,
    .height = 5910,
    .fontPointSize = 8,
    .groups = kGroups,
    .buttons = kButtons,
};

constexpr StatusEditorLayout kStatusEditor{
    .number = {240, 405, 375, 255},
    .text = {720, 360, 2055, 285},
    .check = {2880, 360, 1215, 255},
    .rowPitch = 360,
    .scrollBar = {4200, 240, 255, 3735},
    .textLength = 32,
    .checkCaption = "High Priority",
};

}  // namespace

const OptionsDialogLayout& optionsDialogLayout() {
    return kLayout;
}

const StatusEditorLayout& statusEditorLayout() {
    return kStatusEditor;
}

}  // namespace mvs
