#include "console_output.h"

// A terminal takes the bytes as they are; its locale is the user's business.
QIODevice *consoleDevice(FILE *, QObject *)
{
    return nullptr;
}
