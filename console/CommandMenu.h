#pragma once

#include <iosfwd>

class World;

// The console menu that the space bar opens: reads commands word by word until "exit"
// (or the end of the input), changes the world through its setters, and restarts the
// world's frame clock when it closes.
class CommandMenu {
public:
    CommandMenu(World& world, std::istream& in, std::ostream& out);
    void run();

private:
    World& world;
    std::istream& in;
    std::ostream& out;
};
