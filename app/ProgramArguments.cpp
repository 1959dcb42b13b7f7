/*
 * Turns the command line into either a mesh path to run with or an exit status, writing the usage
 * text when the run ends here. main first asks programHelpAsked about the full command line, then
 * gives parseProgramCommandLine what the toolkit has left of it. Both take "--" as the end of the
 * options, after which a word can only name a mesh.
 */
#include "app/ProgramArguments.h"

#include <ostream>
#include <string_view>

#include "math/QuotedWord.h"

namespace {

constexpr const char* usageText =
    "usage: trundleball [MESH]\n"
    "\n"
    "Drops a ball onto a terrain and shows it in a window; the space bar opens the command\n"
    "menu on the console. Close the window to quit.\n"
    "\n"
    "  MESH    terrain in the mesh-file format, every record of it (default: the first\n"
    "          4900 records of testfile.txt in the working folder)\n"
    "  --help  prints this text\n"
    "\n"
    "The toolkit's own options (-display NAME, -geometry WxH+X+Y, ...) may be given too.\n"
    "\n"
    "exit status: 0 the window was closed; 1 the terrain cannot be used or the memory runs\n"
    "out (one line on standard error says which and why); 2 the command line is wrong\n";

bool isHelp(std::string_view word) {
    return word == "--help" || word == "-h";
}

}  // namespace

const char* programUsage() {
    return usageText;
}

bool programHelpAsked(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // With "-- --help" the answer is false: the second word names a file.
        if (std::string_view(argv[i]) == "--") {
            return false;
        }
        if (isHelp(argv[i])) {
            return true;
        }
    }
    return false;
}

ProgramCommandLine parseProgramCommandLine(int argc, const char* const* argv, std::ostream& out,
                                           std::ostream& err) {
    ProgramCommandLine outcome;
    ProgramArguments arguments;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word(argv[i]);
        // Only the first -- is dropped; in "-- --" the second becomes the mesh path.
        if (!optionsEnd && word == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && isHelp(word)) {
            out << usageText << std::flush;
            // Still as constructed: no arguments, which tells the caller to stop, and status 0.
            return outcome;
        }
        std::string fault;
        // A lone "-" has size 1 and so counts as a mesh name; the size test also keeps word[0] off
        // an empty word.
        if (!optionsEnd && word.size() > 1 && word[0] == '-') {
            fault = quotedWord(word) + " is not an option of the program (a mesh file whose "
                                       "name starts with - goes after --)";
        } else if (arguments.meshPath) {
            fault = "one mesh file at most, not " + quotedWord(*arguments.meshPath) + " and " +
                    quotedWord(word);
        } else {
            arguments.meshPath = std::string(word);
            continue;
        }
        // Reached only with a fault set, since an accepted mesh name has already continued the
        // loop.
        err << "trundleball: " << fault << "\n" << usageText << std::flush;
        outcome.exitStatus = 2;
        return outcome;
    }
    // Set even when no mesh was named, so the caller can tell a default run from a stop.
    outcome.arguments = arguments;
    return outcome;
}
