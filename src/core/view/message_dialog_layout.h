#pragma once
// The layout of the information, yes/no and warning dialogs in twips, free of any toolkit: a
// centred, word-wrapped label that grows with its text, the buttons 200 twips below it, and the
// window's inner area ending 495 twips below the buttons' top.

namespace mvs {

struct MessageDialogDesign {
    static constexpr int kLabelLeft = 120;
    static constexpr int kLabelTop = 240;
    static constexpr int kLabelWidth = 4635;
    static constexpr int kInnerWidth = kLabelLeft * 2 + kLabelWidth;
    static constexpr int kButtonWidth = 1215;
    static constexpr int kButtonHeight = 375;
    /// From the bottom of the label to the buttons' top.
    static constexpr int kButtonGap = 200;
    /// From the buttons' top to the bottom of the inner area.
    static constexpr int kBelowButtonTop = 495;
    // Button places: one button in the middle, or two side by side.
    static constexpr int kMiddleButton = 1830;
    static constexpr int kLeftButton = 1110;
    static constexpr int kRightButton = 2550;
};

/// Where the buttons go and how high the inner area is, for a label of `labelHeight` at
/// `labelTop` (in any one unit: twips, or pixels with the gaps given in pixels).
struct MessageDialogPlaces {
    int buttonTop = 0;
    int innerHeight = 0;
};

constexpr MessageDialogPlaces messageDialogPlaces(int labelTop, int labelHeight, int buttonGap,
                                                  int belowButtonTop) {
    const int buttonTop = labelTop + labelHeight + buttonGap;
    return {buttonTop, buttonTop + belowButtonTop};
}

}  // namespace mvs
