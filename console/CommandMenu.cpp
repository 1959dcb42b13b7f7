#include "console/CommandMenu.h"

#include <charconv>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>

#include "geometry/Triangle.h"
#include "math/DecimalWord.h"
#include "math/Vector3.h"
#include "world/World.h"

namespace {

// A command added to the chain in run() needs its own lines here, since nothing ties the two
// together.
const char* const helpLines[] = {
    "ball      -    This command allows you to reset the ball's position",
    "               and velocity.",
    "triangle  -    This command allows you to change the shape of the",
    "               triangle.  It must remain in standard orientation.",
    "camera    -    This command allows you to change the position and",
    "               target of the world camera.",
    "exit      -    Exits the command menu and resumes the simulation.",
};

// What the menu says when a word does not read as the number that a prompt asks for.
const char* const notANumber = "Please enter a number.";
const char* const numberTooLarge = "Please enter a number between -3.40282e+38 and 3.40282e+38.";
const char* const notAWholeNumber = "Please enter a whole number.";
const char* const wholeNumberTooLarge =
    "Please enter a whole number from -2147483648 to 2147483647.";
const char* const notATriangle =
    "These values make no triangle (the first xValue and the zValue must not be 0); the "
    "terrain is unchanged.";

// Reads the whole word as a 32-bit integer: an optional sign and decimal digits only, so
// that "2.5" is refused rather than read as 2.
NumberWord parseIntegerWord(std::string_view word, std::int32_t& value) {
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    // "+5" loses its plus and reads as 5, while "+-5" keeps it, so that from_chars stops at once
    // and the word is refused.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') {
        ++begin;  // from_chars takes no plus sign
    }
    std::int32_t parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    // This test comes before the range test because from_chars passes over all the digits even
    // when they overflow: "99999999999" gets to the end and is out of range, but "99999999999x" is
    // not a number.
    if (stop != end || begin == end) {
        return NumberWord::notANumber;
    }
    if (error == std::errc::result_out_of_range) {
        return NumberWord::outOfRange;
    }
    if (error != std::errc()) {
        return NumberWord::notANumber;
    }
    value = parsed;
    return NumberWord::ok;
}

}  // namespace

// Only references are kept, so the world and both streams must outlive the menu.
CommandMenu::CommandMenu(World& world, std::istream& in, std::ostream& out)
    : world(world), in(in), out(out) {}

void CommandMenu::run() {
    // The stream's state from an earlier opening is forgotten. Whether its source reads
    // again is the source's: a terminal does (the caller clears its end-of-file mark, see
    // StandardInput), an ended pipe or file stays ended and the menu closes at once.
    in.clear();

    line("From here you may specify program parameters.  You may type");
    line("'help' to see a list of commands or 'exit' to resume execution");
    emptyLines(1);

    std::string command;
    while (command != "exit") {
        out << "Command: ";
        bool inputLasts = readWord(command);
        if (inputLasts) {
            if (command == "help") {
                help();
            } else if (command == "ball") {
                inputLasts = pointPair("Ball position...", "Ball velocity...", &World::setBall);
            } else if (command == "triangle") {
                inputLasts = triangle();
            } else if (command == "camera") {
                inputLasts =
                    pointPair("Camera position...", "Camera target...", &World::setCamera);
            } else if (command == "exit") {
                exitMenu();
            } else {
                emptyLines(2);
                line("Unrecognized command");
                emptyLines(1);
            }
        }
        // The end of the input closes the menu as "exit" does.
        if (!inputLasts) {
            exitMenu();
            command = "exit";
        }
    }

    emptyLines(2);
    world.startClock();
}

void CommandMenu::help() {
    emptyLines(2);
    for (const char* text : helpLines) {
        line(text);
    }
    emptyLines(1);
}

bool CommandMenu::pointPair(const char* firstTitle, const char* secondTitle,
                            void (World::*apply)(Vector3, Vector3)) {
    emptyLines(2);
    Vector3 first;
    Vector3 second;
    if (!readPoint(firstTitle, first) || !readPoint(secondTitle, second)) {
        return false;
    }
    (world.*apply)(first, second);
    emptyLines(2);
    return true;
}

bool CommandMenu::triangle() {
    emptyLines(2);
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    line("Vertex on x axis...");
    if (!readInteger("xValue: ", a)) {
        return false;
    }
    line("Vertex in positive xz plane...");
    if (!readInteger("xValue: ", b) || !readInteger("zValue: ", c)) {
        return false;
    }
    emptyLines(2);

    const Vector3 v0(0.0f, 0.0f, 0.0f);
    // The vertices do not follow the order of the questions: answers 4, 1, 3 give v1 = (1, 0, 3)
    // and v2 = (4, 0, 0). Whole numbers beyond 16,777,216 may be rounded by the conversion to
    // float.
    const Vector3 v1(static_cast<float>(b), 0.0f, static_cast<float>(c));
    const Vector3 v2(static_cast<float>(a), 0.0f, 0.0f);

    // Refuse values that make no triangle (a = 0 or c = 0 put the three points on one
    // line): the physics would leave it out of every contact and the ball would fall.
    // Any other values make a triangle that collides, slivers such as (2, 10000, 2)
    // included; it is built as the reset builds it, to ask the triangle itself.
    Vector3 p0 = v0;
    Vector3 p1 = v1;
    Vector3 p2 = v2;
    if (Triangle(&p0, &p1, &p2, false).isDegenerate()) {
        line(notATriangle);
        emptyLines(2);
        // True although nothing was changed: false would mean the end of input and close the menu.
        // The user is back at the command prompt and must type "triangle" again.
        return true;
    }

    line("New vertices...");
    out << "v0: " << v0 << std::endl;
    out << "v1: " << v1 << std::endl;
    out << "v2: " << v2 << std::endl;
    // Heap copies, since the local vertices end with this method; no pointer to them is kept here.
    world.resetToSingleTriangle(new Vector3(v0), new Vector3(v1), new Vector3(v2));
    emptyLines(2);
    return true;
}

void CommandMenu::exitMenu() {
    emptyLines(2);
    line("Resuming Simulation...");
}

bool CommandMenu::readWord(std::string& word) {
    // Prompts end without a newline, so they are flushed here to be visible before the read waits.
    out.flush();
    return static_cast<bool>(in >> word);
}

bool CommandMenu::readFloat(const char* prompt, float& value) {
    // The parser writes straight into the caller's variable through the captured reference;
    // readNumber itself sees only the verdict.
    return readNumber(
        prompt, [&value](std::string_view word) { return parseDecimalWord(word, value); },
        notANumber, numberTooLarge);
}

bool CommandMenu::readInteger(const char* prompt, std::int32_t& value) {
    return readNumber(
        prompt, [&value](std::string_view word) { return parseIntegerWord(word, value); },
        notAWholeNumber, wholeNumberTooLarge);
}

// Asks again until a word parses or the input ends, with the parser deciding what counts as a
// number. There is no limit on attempts.
bool CommandMenu::readNumber(const char* prompt,
                             const std::function<NumberWord(std::string_view)>& parse,
                             const char* notANumberLine, const char* outOfRangeLine) {
    for (;;) {
        out << prompt;
        std::string word;
        if (!readWord(word)) {
            return false;
        }
        switch (parse(word)) {
            case NumberWord::ok:
                return true;
            case NumberWord::notANumber:
                line(notANumberLine);
                break;
            case NumberWord::outOfRange:
                line(outOfRangeLine);
                break;
        }
        // Drops answers typed ahead after a bad word. With "1 two 3" for a point, x takes 1 and
        // "two" is refused for y; without this, 3 would be taken as the answer to the repeated y
        // prompt.
        skipRestOfLine();
    }
}

// On false the point may be partly filled, for example with x alone, so callers must discard it.
bool CommandMenu::readPoint(const char* title, Vector3& point) {
    line(title);
    return readFloat("x: ", point.x) && readFloat("y: ", point.y) && readFloat("z: ", point.z);
}

void CommandMenu::skipRestOfLine() {
    // The maximum count means no limit: everything up to and including the newline goes, or up to
    // the end of input, in which case the next readWord() fails.
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

void CommandMenu::line(const char* text) {
    out << text << std::endl;
}

void CommandMenu::emptyLines(int count) {
    for (int i = 0; i < count; ++i) {
        out << std::endl;
    }
}
