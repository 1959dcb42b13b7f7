#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "console/CommandMenu.h"
#include "world/World.h"

// A world read from the mesh text a test gives, and the command menu run on it through
// string streams. What the world itself writes (its load message, "Triangle Reset!") goes
// to worldConsole, emptied once the world is loaded.
class MenuFixture : public testing::Test {
  protected:
    void load(const std::string& meshText, const std::string& name) {
        std::istringstream in(meshText);
        world = std::make_unique<World>(in, name, worldConsole, RecordCount::atLeastOne);
        worldConsole.str("");
    }

    // Runs the menu on the input and returns what it wrote.
    std::string run(const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out;
        CommandMenu(*world, in, out).run();
        return out.str();
    }

    std::ostringstream worldConsole;
    std::unique_ptr<World> world;
};
