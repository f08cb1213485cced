#include "platform/keystate.h"
