/*
 * Runs the conversion it is given and turns a standard exception that leaves it into one line on
 * err and exit status 1.
 */
#include "ConversionExit.h"

#include <exception>
#include <new>

#include "ConvertError.h"
#include "math/QuotedWord.h"

int conversionExitStatus(const std::string& input, const std::function<void()>& conversion,
                         std::ostream& err) {
    // The handler for std::exception stands last because the other two types derive from it; a
    // ConvertError's text gets no path added, as it names the file.
    try {
        conversion();
    } catch (const ConvertError& error) {
        err << "terrain-convert: " << error.what() << std::endl;
        return 1;
    } catch (const std::bad_alloc&) {
        err << "terrain-convert: " << quotedPath(input)
            << ": not enough memory to convert this terrain" << std::endl;
        return 1;
    } catch (const std::exception& error) {
        err << "terrain-convert: " << quotedPath(input) << ": cannot be converted: " << error.what()
            << std::endl;
        return 1;
    }
    return 0;
}
