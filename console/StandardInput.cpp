#include "console/StandardInput.h"

#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <istream>

void StandardInput::prepareForMenu(std::istream& in) {
    if (isatty(STDIN_FILENO) != 1) {
        return;
    }
    // What the terminal holds that no read has taken yet (whole lines and a line begun).
    tcflush(STDIN_FILENO, TCIFLUSH);
    // What a read took from the terminal but no command used: the C stream's buffer and
    // a character put back, and then the C++ stream's own buffer, which it has only when
    // it is not synchronised with stdio. (Counted after the flush: with an empty buffer
    // in_avail asks the terminal, which now holds nothing.)
    __fpurge(stdin);
    const std::streamsize buffered = in.rdbuf()->in_avail();
    if (buffered > 0) {
        in.ignore(buffered);
    }
    // The end-of-file marks: glibc keeps stdin's after a Ctrl-D (every later getc returns
    // EOF without reading), and the C++ stream its eofbit and failbit.
    clearerr(stdin);
    in.clear();
}
