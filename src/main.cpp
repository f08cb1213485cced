#include "app/mdlmain.h"

#include <QtGlobal>

int main(int argc, char *argv[])
{
    // The icons are compiled into the static library; a static library's resources are only
    // kept when something refers to them.
    Q_INIT_RESOURCE(tockbell);
    return tockbell::Main(argc, argv);
}
