#pragma once

#include <iosfwd>

// Standard input as the menu finds it each time the space bar opens it.
//
// On a terminal, an end of input (Ctrl-D) ends only the read that met it: the C stream
// behind std::cin keeps its end-of-file mark, and every later read would fail at once
// without asking the terminal, so each opening would close the menu unread. And what was
// typed while the simulation ran (waiting in the terminal, or left in the stream's buffer
// after the last command of an earlier opening) was not typed for this menu.
//
// A pipe or a file is left as it is: its end is final (the menu closes as "exit" does,
// as its tests rely on), and its bytes were written for the menu, before it opened too.
class StandardInput {
  public:
    // When standard input is a terminal: forgets an earlier end of input, and discards the
    // input typed before now, both the terminal's and what `in` (std::cin, reading through
    // the C stream stdin) holds in its buffers. Nothing otherwise.
    static void prepareForMenu(std::istream& in);
};
