#pragma once

#include "settings/loosevalue.h"

#include <array>
#include <cstdint>

namespace tockbell {

class CheckBox;
class ColorBox;
class Form;
class Label;

// The eight font settings, element i holding setting FontColor + i.
enum MessageFontElement : int {
    FontColorElement = 0,
    FontNameElement,
    FontSizeElement,
    FontBoldElement,
    FontItalicElement,
    FontUnderlineElement,
    FontStrikethruElement,
    FontCharsetElement,
};
using MessageFontRecord = std::array<LooseValue, 8>;

// The settings with no control to hold them.
struct ProgramSettings {
    std::int32_t MessageIcon = 0;
    std::int32_t FrameColor = 0;
    std::int32_t TransparencyLevel = 0;
    bool ChangeCaptionFont = false;
    MessageFontRecord MessageFont;
};

// Where each setting lives: one live value per setting, in the control that shows or uses
// it. The windows that own the controls exist for the whole run.
struct SettingsHolders {
    // Settings dialog.
    Label *LCaptionString = nullptr;
    Label *LMessageString = nullptr;
    Label *LSoundString = nullptr;
    Label *LMessageTime = nullptr;
    ColorBox *PFormColor = nullptr;
    ColorBox *PMessageColor = nullptr;
    CheckBox *CTransEffect = nullptr;
    CheckBox *CPlaySound = nullptr;
    CheckBox *CAlwaysOnTop = nullptr;
    CheckBox *CHotKeys = nullptr;
    CheckBox *CRoundedEffect = nullptr;
    // Message window: its position, and its two labels.
    Form *FrmMessage = nullptr;
    Label *LMessage = nullptr;
    Label *LMessageCaption = nullptr;
    // Everything else.
    ProgramSettings *program = nullptr;
};

} // namespace tockbell
