/*
 * Turns the command line into a SimCommandLine in two stages. CLI11 first sorts the words into an
 * OptionWords, where numbers stay plain text; checkedOptions then reads that text with the
 * simulator's own number parsers and fills a SimOptions. Both stages report a fault by throwing a
 * CLI::Error, so parseSimCommandLine needs a single try block to turn each outcome into options,
 * help with status 0, or a usage error with status 2.
 */
#include "SimOptions.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <limits>
#include <ostream>
#include <string_view>
#include <vector>

#include "NumberText.h"
#include "math/QuotedWord.h"

namespace {

// A usage error found after CLI11 has read the words: reported like CLI11's own.
CLI::ValidationError badValue(const std::string& option, const std::string& text,
                              const char* expected) {
    return CLI::ValidationError(option + ": " + quotedWord(text) + " is not " + expected);
}

// Infinities and NaN are refused along with malformed text, because parseFloat gives a value only
// for a finite decimal number.
float finiteFloat(const std::string& option, const std::string& text) {
    const std::optional<float> value = parseFloat(text);
    if (!value) {
        throw badValue(option, text, "a finite number");
    }
    return *value;
}

// Reads the whole text as a decimal Integer not below lowest, or throws. std::from_chars skips no
// blanks and takes no plus sign, and for an unsigned type no minus sign either, so "+5" and " 5"
// are refused.
template <typename Integer>
Integer wholeNumber(const std::string& option, const std::string& text, Integer lowest) {
    Integer value{};
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto result = std::from_chars(first, last, value);
    // Three separate refusals: ec is set for empty text, non-digits and overflow; ptr short of
    // last means trailing characters ("12x" reads 12 and stops at the x); the last test catches
    // readable values that are too low, such as -1 for --steps.
    if (result.ec != std::errc() || result.ptr != last || value < lowest) {
        throw badValue(option, text, "a whole number in range");
    }
    return value;
}

// The words of the command line as CLI11 reads them, and the options that hold them (to
// see which were given), before they are checked as numbers.
struct OptionWords {
    // Starts from the default of SimOptions because checkedOptions copies it whether or not --mesh
    // was given.
    std::string meshPath = SimOptions().meshPath;
    std::vector<std::string> ball;
    std::string dt;
    std::string steps;
    std::string seed;
    std::string threads;
    std::string malformed = "end";
    bool bruteForce = false;
    bool stats = false;
    // The app owns these options, so the pointers hold only while it lives; all five must be set
    // before checkedOptions, which dereferences them unconditionally.
    CLI::Option* ballOption = nullptr;
    CLI::Option* dtOption = nullptr;
    CLI::Option* stepsOption = nullptr;
    CLI::Option* seedOption = nullptr;
    CLI::Option* threadsOption = nullptr;
};

// The options the words give; a CLI::ValidationError at the first word that is not a
// value of its option.
SimOptions checkedOptions(const OptionWords& words, bool sweepMode) {
    SimOptions options;
    options.mode = sweepMode ? SimOptions::Mode::sweep : SimOptions::Mode::run;
    options.meshPath = words.meshPath;
    options.bruteForce = words.bruteForce;
    options.stats = words.stats;
    // An option of the mode that was not chosen has a count of 0, so its field keeps the default.
    // When --ball was given, expected(6) has made CLI11 refuse fewer than six words, which keeps
    // the indexing below in bounds.
    if (words.ballOption->count() > 0) {
        std::array<float, 6> ball{};
        for (std::size_t i = 0; i < ball.size(); ++i) {
            ball[i] = finiteFloat("--ball", words.ball[i]);
        }
        options.ball = ball;
    }
    if (words.dtOption->count() > 0) {
        // A step of no time or of negative time would run the ball backwards or not at
        // all.
        const std::optional<double> dt = parseDouble(words.dt);
        if (!dt || !(*dt > 0.0)) {
            throw badValue("--dt", words.dt, "a positive finite number of seconds");
        }
        options.dt = *dt;
    }
    if (words.stepsOption->count() > 0) {
        options.steps = wholeNumber<std::int64_t>("--steps", words.steps, 0);
    }
    // Without --seed the field stays empty, which keeps "no seed" distinct from a given seed of 0.
    if (words.seedOption->count() > 0) {
        options.seed = wholeNumber<unsigned>("--seed", words.seed, 0);
    }
    if (words.threadsOption->count() > 0) {
        constexpr unsigned mostThreads = 256;
        // The lowest value is 1 because 0 in SimOptions means one thread per usable core:
        // "--threads 0" is refused here, and 257 by the test that follows.
        options.threads = wholeNumber<unsigned>("--threads", words.threads, 1);
        if (options.threads > mostThreads) {
            throw badValue("--threads", words.threads, "a whole number from 1 to 256");
        }
    }
    options.malformedLineRows = words.malformed == "row";
    return options;
}

}  // namespace

SimCommandLine parseSimCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err) {
    CLI::App app{"Headless simulator of the trundleball physics", "trundleball-sim"};
    // Exactly one mode must be named, so when sweep was not parsed, run was.
    app.require_subcommand(1);
    app.footer(
        "Exit status: 0 done; 1 the terrain, standard input or an input line cannot be used,\n"
        "standard output cannot be written, or the memory runs out (one line on standard\n"
        "error says which and why); 2 the command line is wrong.");
    CLI::App* run = app.add_subcommand(
        "run", "steps the ball on the terrain and prints step,px,py,pz,vx,vy,vz after each step");
    CLI::App* sweep = app.add_subcommand(
        "sweep",
        "reads lines \"sx sy sz ex ey ez r\" from standard input (at most 4096 bytes each) and\n"
        "prints, per line, t,nx,ny,nz: the earliest contact over all patches and its normal");

    OptionWords words;
    // Both modes write to the same three variables, which cannot clash since only one mode is
    // parsed.
    for (CLI::App* mode : {run, sweep}) {
        mode->add_option("--mesh", words.meshPath,
                         "terrain in the mesh-file format (default ./testfile.txt)")
            ->type_name("FILE");
        mode->add_flag("--brute-force", words.bruteForce,
                       "tests every triangle, without the collision grid");
        mode->add_flag("--stats", words.stats, "writes a summary of the run on standard error");
    }
    words.ballOption =
        run->add_option("--ball", words.ball,
                        "the ball's start position and velocity (default 10 10 2 0 5 0)")
            ->expected(6)
            ->type_name("NUMBER");
    words.dtOption = run->add_option("--dt", words.dt, "time handed to each step (default 1/60)")
                         ->type_name("SECONDS");
    words.stepsOption =
        run->add_option("--steps", words.steps, "number of steps (default 600)")->type_name("N");
    words.seedOption =
        run->add_option("--seed", words.seed, "seeds the random generator of the respawns")
            ->type_name("N");
    words.threadsOption =
        sweep
            ->add_option("--threads", words.threads,
                         "threads that answer the sweep lines (default: one per core the\n"
                         "process may run on; 1 answers them on the main thread alone)")
            ->type_name("N");
    sweep
        ->add_option("--malformed-lines", words.malformed,
                     "what a line that does not read as a sweep gets: \"end\" (default) ends\n"
                     "the mode after the rows before it, with one line on standard error and\n"
                     "status 1; \"row\" answers it with the row malformed,LINE,WHY (LINE its\n"
                     "number from 1, WHY the reason in words) and goes on with the next line")
        ->check(CLI::IsMember({"end", "row"}))
        ->type_name("end|row");
    // --help in any mode shows every mode with its options; a usage error, those of the
    // mode at fault.
    const auto wholeHelp = [&] {
        return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::All);
    };

    SimCommandLine result;
    try {
        app.parse(argc, argv);
        // Runs inside the try so that a bad number ends in the same handler as CLI11's own errors;
        // options is assigned only after every check has passed.
        result.options = checkedOptions(words, sweep->parsed());
    } catch (const CLI::Success&) {
        // --help (CallForHelp) or --help-all.
        out << wholeHelp() << std::flush;
        result.exitStatus = 0;
    } catch (const CLI::Error& e) {
        // CLI::Success derives from CLI::Error, so its handler has to stay ahead of this one, or
        // --help would end with status 2.
        err << "trundleball-sim: " << e.what() << "\n" << app.help() << std::flush;
        result.exitStatus = 2;
    }
    return result;
}
