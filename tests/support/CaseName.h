#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

// Names each case of a parameterised suite after the `name` of its row in the case table.
// GoogleTest allows only letters, digits and underscores in a name, so every other
// character becomes an underscore ("blank lines only" is listed as blank_lines_only).
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};

// Shows a row of a case table by its `name` where GoogleTest prints the parameter of a
// failing case. A test file's namespace takes it in with `using caseTable::PrintTo;`, so
// that GoogleTest finds it beside the row's type; a row without a name keeps a printer of
// its own.
namespace caseTable {
template <typename Case>
    requires requires(const Case& c, std::ostream& out) { out << c.name; }
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}
}  // namespace caseTable
