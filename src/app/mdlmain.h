#pragma once

#include <QString>
#include <QStringList>

namespace tockbell {

// The argument text: everything after the program's path, the arguments joined by blanks.
QString argumentText(int argc, char *argv[]);

// The process's entry: single instance, styles, settings, command line, then the event loop.
int Main(int argc, char *argv[]);

} // namespace tockbell
