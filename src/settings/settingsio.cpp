#include "settings/settingsio.h"

#include "platform/label.h"
#include "platform/messagebox.h"
#include "platform/settingsstore.h"
#include "settings/settingsrecord.h"

namespace tockbell {
namespace {

const QString kLoadFailedText = QStringLiteral("Возникла ошибка при чтении настроек из реестра!\r\n"
                                               "Необходимо перезагрузить программу.");
const QString kProgramTitle = QStringLiteral("Токбелл");

bool readIntoHolders(SettingsContext &context)
{
    if (context.store->read() == SettingsStore::ReadResult::Unreadable)
        return false;
    for (const SettingRow &row : settingsRecord()) {
        if (!row.load(context.holders, context.store->get(row.section, row.key), context.locale))
            return false;
    }
    SettingsHolders &h = context.holders;
    if (!applyMessageFont(*h.LMessage, h.program->MessageFont, context.locale))
        return false;
    if (h.program->ChangeCaptionFont &&
        !applyMessageFont(*h.LMessageCaption, h.program->MessageFont, context.locale))
        return false;
    return true;
}

void takeFailurePath(SettingsContext &context)
{
    // One bad value must not cost the user the texts they typed: the file as it was is kept
    // beside the new one, which then holds exactly the defaults.
    context.store->backupUnreadable();
    context.store->clear();
    DeleteSettings(context);
    SetDefaultSettings(context.holders);
    SaveSettings(context);
    context.messageBox->warning(kLoadFailedText, kProgramTitle);
    context.exitProgram();
}

} // namespace

void SetDefaultSettings(SettingsHolders &holders)
{
    for (const SettingRow &row : settingsRecord())
        row.setDefault(holders);
}

bool LoadSettings(SettingsContext &context)
{
    if (readIntoHolders(context))
        return true;
    takeFailurePath(context);
    return false;
}

void SaveSettings(SettingsContext &context)
{
    for (const SettingRow &row : settingsRecord())
        context.store->save(row.section, row.key, row.save(context.holders, context.locale));
    context.store->commit();
}

void DeleteSettings(SettingsContext &context)
{
    for (const SettingRow &row : settingsRecord())
        context.store->remove(row.section, row.key);
    context.store->commit();
}

bool applyMessageFont(Label &label, const MessageFontRecord &font, const QLocale &locale)
{
    const auto color = font[FontColorElement].toInt32(locale);
    if (!color || *color < 0 || !label.setForeColor(RgbValue(*color)))
        return false;

    QFont qfont = label.font();
    const QString name = font[FontNameElement].toText(locale);
    if (name.trimmed().isEmpty() || name.size() > kMaxTypefaceLength)
        return false;
    qfont.setFamily(name);

    const auto size = font[FontSizeElement].toReal(locale);
    if (!size || *size < kMinFontSize || *size > kMaxFontSize)
        return false;
    qfont.setPointSizeF(*size);

    const auto bold = font[FontBoldElement].toBool(locale);
    const auto italic = font[FontItalicElement].toBool(locale);
    const auto underline = font[FontUnderlineElement].toBool(locale);
    const auto strikeOut = font[FontStrikethruElement].toBool(locale);
    if (!bold || !italic || !underline || !strikeOut)
        return false;
    qfont.setBold(*bold);
    qfont.setItalic(*italic);
    qfont.setUnderline(*underline);
    qfont.setStrikeOut(*strikeOut);
    label.setFont(qfont);

    const auto charset = font[FontCharsetElement].toInt16(locale);
    return charset && label.setCharset(*charset);
}

} // namespace tockbell
