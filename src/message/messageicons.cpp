#include "message/messageicons.h"

#include <QImageReader>
#include <iterator>

namespace tockbell {
namespace {

struct IconRow {
    const char *picture; // the name in :/icons/message-<name>-16.png
    const char16_t *spoken;
};

// Indexed by MessageIconKind.
constexpr IconRow kIcons[] = {
    {nullptr, u""},          {"critical", u"Ошибка"},        {"exclamation", u"Предупреждение"},
    {"question", u"Вопрос"}, {"information", u"Информация"},
};

const IconRow &rowOf(MessageIconKind kind)
{
    return kIcons[static_cast<int>(kind)];
}

} // namespace

std::optional<MessageIconKind> messageIconKind(int messageIcon)
{
    if (messageIcon < 0 || messageIcon >= int(std::size(kIcons)))
        return std::nullopt;
    return static_cast<MessageIconKind>(messageIcon);
}

QPixmap messageIconPicture(MessageIconKind kind)
{
    const char *name = rowOf(kind).picture;
    if (!name)
        return QPixmap();
    // Named as PNG: guessing the format would first ask every image format plugin.
    QImageReader reader(QStringLiteral(":/icons/message-%1-16.png").arg(QLatin1String(name)),
                        "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

QString messageIconName(MessageIconKind kind)
{
    return QString::fromUtf16(rowOf(kind).spoken);
}

} // namespace tockbell
