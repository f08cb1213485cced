#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tockbell::test {

// Qt's own dialogs speak Russian while this lives, as they do in the program.
class QtSpeaksRussian {
public:
    QtSpeaksRussian()
    {
        m_loaded = m_translator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                                     QStringLiteral("_"),
                                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                   QCoreApplication::installTranslator(&m_translator);
    }
    ~QtSpeaksRussian() { QCoreApplication::removeTranslator(&m_translator); }
    QtSpeaksRussian(const QtSpeaksRussian &) = delete;
    QtSpeaksRussian &operator=(const QtSpeaksRussian &) = delete;

    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

} // namespace tockbell::test
