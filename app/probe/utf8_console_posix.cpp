#include "utf8_console.h"

void UseUtf8Console() { }
