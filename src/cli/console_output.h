#pragma once

#include <cstdio>

class QIODevice;
class QObject;

// Where the CLI writes `stream` (stdout or stderr) through when that is a
// console which would misread UTF-8: a device that hands the console the
// characters themselves, whatever its code page. Windows reads the bytes a
// program writes to a console in the console's code page (an OEM one such
// as 437 or 936), so "通讯地址" would come out as "é€šè®¯…". Nothing (the
// stream itself is right) for a file or a pipe, which get UTF-8 bytes
// everywhere, and for a terminal that takes UTF-8.
QIODevice *consoleDevice(FILE *stream, QObject *parent);
