#include "settings/settingsio.h"

#include "platform/storage/settingsstore.h"
#include "platform/widgets/label.h"
#include "platform/widgets/messagebox.h"
#include "settings/settingsrecord.h"

#include <QDir>
#include <cstring>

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

void stageSave(SettingsContext &context)
{
    for (const SettingRow &row : settingsRecord())
        context.store->save(row.section, row.key, row.save(context.holders, context.locale));
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why the store failed, in the words of the warnings.
QString reason(const StoreError &error)
{
    switch (error.kind) {
    case StoreError::None:
        break;
    case StoreError::FolderNotMade:
        return QStringLiteral("не удалось создать папку");
    case StoreError::Busy:
        return QStringLiteral("файл занят другой программой");
    case StoreError::Unreadable:
        return QStringLiteral("файл не удаётся прочитать");
    case StoreError::NotAFile:
        return QStringLiteral("это не обычный файл");
    case StoreError::System:
        return QString::fromLocal8Bit(std::strerror(error.code));
    }
    return QString();
}

// The defaults replace the store only once the file as it was has been moved aside whole: one
// bad value must not cost the user the texts they typed. When it cannot be moved, or the
// defaults cannot be written, the user is told what happened to which file instead of being
// sent round the same failure at every start.
void takeFailurePath(SettingsContext &context)
{
    SettingsStore &store = *context.store;
    const SettingsStore::Kept kept = store.keepAside();
    if (!kept.ok) {
        context.messageBox->warning(
            QStringLiteral("Возникла ошибка при чтении настроек из файла\r\n%1\r\n"
                           "Его не удалось отложить в сторону (%2), поэтому он оставлен без "
                           "изменений.\r\nИсправьте или переместите этот файл, затем запустите "
                           "программу снова.")
                .arg(nativePath(store.filePath()), reason(kept.error)),
            kProgramTitle);
        context.exitProgram();
        return;
    }
    // The old keys go with the old file: the new one holds the defaults and nothing else.
    store.clear();
    SetDefaultSettings(context.holders);
    stageSave(context);
    if (!store.commit()) {
        QString text =
            QStringLiteral("Не удалось записать настройки по умолчанию в файл\r\n%1\r\n(%2).")
                .arg(nativePath(store.filePath()), reason(store.lastError()));
        if (!kept.path.isEmpty())
            text += QStringLiteral("\r\nПрежний файл настроек сохранён как\r\n") +
                    nativePath(kept.path);
        text += QStringLiteral("\r\nОсвободите место на диске или проверьте права доступа к "
                               "папке, затем запустите программу снова.");
        context.messageBox->warning(text, kProgramTitle);
        context.exitProgram();
        return;
    }
    QString text = kLoadFailedText;
    if (!kept.path.isEmpty())
        text += QStringLiteral("\r\n\r\nПрежний файл настроек сохранён как\r\n") +
                nativePath(kept.path);
    context.messageBox->warning(text, kProgramTitle);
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
    stageSave(context);
    // Not reported: the store is replaced whole or not at all, so a failed save
    // leaves the previous settings in place.
    context.store->commit();
}

bool applyMessageFont(Label &label, const MessageFontRecord &font, const QLocale &locale)
{
    const auto color = font[FontColorElement].toInt32();
    if (!color || *color < 0 || !label.setForeColor(RgbValue(*color)))
        return false;

    QFont qfont = label.font();
    const QString name = font[FontNameElement].toText();
    if (!isUsableTypefaceName(name))
        return false;
    qfont.setFamily(name);

    const auto size = font[FontSizeElement].toReal(locale);
    if (!size || !isUsableFontSize(*size))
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

    const auto charset = font[FontCharsetElement].toInt16();
    return charset && label.setCharset(*charset);
}

} // namespace tockbell
