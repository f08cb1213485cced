#pragma once

#include "platform/widgets/fontlimits.h"
#include "settings/holders.h"

#include <QLocale>
#include <functional>

namespace tockbell {

class Label;
class MessageBoxService;
class SettingsStore;

// What moving the settings between their holders and the store needs.
struct SettingsContext {
    SettingsHolders holders;
    SettingsStore *store = nullptr;
    MessageBoxService *messageBox = nullptr;
    // Ends the program; in tests it returns.
    std::function<void()> exitProgram;
    QLocale locale;
};

// Puts every holder back to its default. Writes nothing to the store.
void SetDefaultSettings(SettingsHolders &holders);

// Reads every key into its holder and applies the message font. When anything fails, the
// store is moved aside whole and written anew with the defaults, the user is told (and where
// the old file went, or why it was left alone), and the program ends; then the result is false.
bool LoadSettings(SettingsContext &context);

// Writes all 26 settings; a failing write is not reported.
void SaveSettings(SettingsContext &context);

// The font of the message settings onto a label, colour first and character set last. Refused
// (false): a typeface or size outside the font limits, a character set outside 0 to 255, a text
// colour outside 0 to 0xFFFFFF.
bool applyMessageFont(Label &label, const MessageFontRecord &font, const QLocale &locale);

} // namespace tockbell
