#include "tray/programicon.h"

#include <QFile>

namespace tockbell {
namespace {

QIcon iconFromResources(const QString &stem, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QString path = QStringLiteral(":/icons/%1-%2.png").arg(stem).arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

} // namespace

QIcon programIcon()
{
    return iconFromResources(QStringLiteral("tockbell"), {16, 22, 24, 32, 48, 64, 128});
}

QIcon settingsIcon()
{
    return iconFromResources(QStringLiteral("tockbell-settings"), {16, 32});
}

} // namespace tockbell
