#pragma once

#include <QPixmap>
#include <QString>
#include <optional>

namespace tockbell {

// The notification's icons, numbered as the MessageIcon setting stores them.
enum class MessageIconKind {
    None = 0,
    Critical = 1,
    Exclamation = 2,
    Question = 3,
    Information = 4
};

// The icon a stored MessageIcon value stands for; none for a value outside 0 to 4, which
// leaves the icon shown before.
std::optional<MessageIconKind> messageIconKind(int messageIcon);

// The 16 x 16 picture of an icon, null for None. Shipped as pictures: asking the style for them
// searches the icon theme and scales four icons at every start.
QPixmap messageIconPicture(MessageIconKind kind);

// What a screen reader says for an icon, empty for None.
QString messageIconName(MessageIconKind kind);

} // namespace tockbell
