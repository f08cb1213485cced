#include "app/mdlmain.h"

int main(int argc, char *argv[])
{
    return tockbell::Main(argc, argv);
}
