#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

class Vector3;
enum class NumberWord;
class World;

// The console menu that the space bar opens: reads commands word by word until "exit"
// (or the end of the input), changes the world through its setters, and restarts the
// world's frame clock when it closes.
//
// A word that does not read as the number a prompt asks for gets one line saying what
// is wanted; the rest of that input line is skipped and the prompt is asked again, so a
// command acts only on values that were read. The end of the input closes the menu as
// "exit" does.
class CommandMenu {
  public:
    CommandMenu(World& world, std::istream& in, std::ostream& out);
    void run();

  private:
    // Each returns false when the input ended before the command had all its values.
    // "ball" and "camera": two points under their titles, handed to the world.
    bool pointPair(const char* firstTitle, const char* secondTitle,
                   void (World::*apply)(Vector3, Vector3));
    bool triangle();
    void help();
    void exitMenu();

    // The next word of the input, after flushing the output; false at the end of input.
    bool readWord(std::string& word);
    // Writes the prompt and reads one value, asking again until a word reads as one.
    bool readFloat(const char* prompt, float& value);
    bool readInteger(const char* prompt, std::int32_t& value);
    // The loop that both share: parse reads a word into the caller's value; a word that
    // it refuses gets the line for its kind of refusal and the prompt is asked again.
    bool readNumber(const char* prompt, const std::function<NumberWord(std::string_view)>& parse,
                    const char* notANumberLine, const char* outOfRangeLine);
    // The title on a line of its own, then the three prompts "x: ", "y: ", "z: " in turn.
    bool readPoint(const char* title, Vector3& point);
    // Skips what is left of the current input line after a refused word.
    void skipRestOfLine();

    void line(const char* text);
    void emptyLines(int count);

    World& world;
    std::istream& in;
    std::ostream& out;
};
