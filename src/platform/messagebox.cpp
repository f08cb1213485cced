#include "platform/messagebox.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace tockbell {

void QtMessageBoxService::warning(const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setWindowIcon(QApplication::windowIcon());
    box.exec();
}

} // namespace tockbell
