// The Python module `trundleball`: the public library's terrain, batch sweep and ball, with
// numpy arrays in and out. Only the public headers are used, as any other user of the
// library would use them.
//
//   import numpy as np, trundleball
//   terrain = trundleball.Terrain.load("data/testfile.txt")
//   t, normals = terrain.sweep(starts, ends, 0.1)   # (M, 3), (M, 3) -> (M,), (M, 3)

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "trundleball/trundleball.h"

namespace py = pybind11;

namespace {

using FloatArray = py::array_t<float, py::array::c_style | py::array::forcecast>;

// "(2, 3)" for the shape of an array, as numpy prints it.
std::string shapeText(const py::array& array) {
    std::string text = "(";
    for (py::ssize_t d = 0; d < array.ndim(); ++d) {
        text += (d > 0 ? ", " : "") + std::to_string(array.shape(d));
    }
    return text + (array.ndim() == 1 ? ",)" : ")");
}

// The argument as C-contiguous float32 numbers, converted from any array or sequence of
// real numbers (floats of any width, integers); anything else is a ValueError that names
// the argument. A float32 C-contiguous array is used as it is, without a copy.
FloatArray floatArray(const py::handle& value, const char* name) {
    py::array array = py::array::ensure(value);
    if (!array) {
        PyErr_Clear();
        throw py::value_error(std::string(name) + " cannot be read as an array of numbers");
    }
    const char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw py::value_error(std::string(name) + " must hold real numbers (float32 at best), not " +
                              py::str(array.dtype()).cast<std::string>());
    }
    FloatArray floats = FloatArray::ensure(array);
    if (!floats) {
        PyErr_Clear();
        throw py::value_error(std::string(name) + " cannot be converted to float32");
    }
    return floats;
}

// Fails unless the array has the shape (anything, then the given trailing sizes).
void checkShape(const py::array& array, const char* name, std::vector<py::ssize_t> trailing,
                const char* wanted) {
    bool good = array.ndim() == static_cast<py::ssize_t>(trailing.size() + 1);
    for (std::size_t d = 0; good && d < trailing.size(); ++d) {
        good = array.shape(static_cast<py::ssize_t>(d + 1)) == trailing[d];
    }
    if (!good) {
        throw py::value_error(std::string(name) + " must have the shape " + wanted + ", not " +
                              shapeText(array));
    }
}

// Three numbers from a sequence or array of three, as floats.
std::array<float, 3> threeFloats(const py::handle& value, const char* name) {
    const FloatArray floats = floatArray(value, name);
    if (floats.ndim() != 1 || floats.shape(0) != 3) {
        throw py::value_error(std::string(name) + " must be three numbers x, y, z, not an array of shape " +
                              shapeText(floats));
    }
    return {floats.data()[0], floats.data()[1], floats.data()[2]};
}

py::array_t<float> floatVector(const std::array<float, 3>& v) {
    py::array_t<float> array(3);
    std::memcpy(array.mutable_data(), v.data(), sizeof(float) * 3);
    return array;
}

trundleball::Terrain terrainFromCorners(const py::handle& value) {
    const FloatArray corners = floatArray(value, "corners");
    checkShape(corners, "corners", {3, 3}, "(N, 3, 3): N triangles of the corners P, Q, R, each x, y, z");
    // A copy, so that nobody changes the numbers while the terrain is made without the lock.
    const std::vector<float> numbers(corners.data(), corners.data() + corners.size());
    py::gil_scoped_release unlocked;
    return trundleball::Terrain(numbers);
}

// The batch: the arrays checked while the lock is held, then searched and the answers
// written without it.
py::tuple sweepBatch(const trundleball::Terrain& terrain, const py::handle& startsValue,
                     const py::handle& endsValue, const py::handle& radiiValue,
                     long long threads) {
    const FloatArray starts = floatArray(startsValue, "starts");
    const FloatArray ends = floatArray(endsValue, "ends");
    checkShape(starts, "starts", {3}, "(M, 3)");
    checkShape(ends, "ends", {3}, "(M, 3)");
    if (starts.shape(0) != ends.shape(0)) {
        throw py::value_error("starts and ends must hold as many sweeps: " + shapeText(starts) +
                              " and " + shapeText(ends));
    }
    const FloatArray radii = floatArray(radiiValue, "radii");
    const py::ssize_t count = starts.shape(0);
    if (radii.ndim() > 1 || (radii.ndim() == 1 && radii.shape(0) != count)) {
        throw py::value_error("radii must be one number or have the shape (M,) = (" +
                              std::to_string(count) + ",), not " + shapeText(radii));
    }
    if (threads < 0 || threads > std::numeric_limits<unsigned>::max()) {
        throw py::value_error("threads must be 0 (one per usable core) or a number of threads, not " +
                              std::to_string(threads));
    }

    // The library reads the arrays' floats and writes the answers into the new arrays
    // itself, without the lock: the arrays stay alive while this holds them. (A caller that
    // changes an array from another thread meanwhile gets answers for some mix of its old
    // and new numbers, as from numpy's own functions that release the lock; the search
    // takes any float, as the plain scan does.)
    const auto sweepCount = static_cast<std::size_t>(count);
    const std::size_t radiusCount = radii.ndim() == 0 ? 1 : sweepCount;
    py::array_t<float> t(count);
    py::array_t<float> normals({count, py::ssize_t{3}});
    const std::span<const float> startNumbers(starts.data(), 3 * sweepCount);
    const std::span<const float> endNumbers(ends.data(), 3 * sweepCount);
    const std::span<const float> radiusNumbers(radii.data(), radiusCount);
    const std::span<float> times(t.mutable_data(), sweepCount);
    const std::span<float> normalNumbers(normals.mutable_data(), 3 * sweepCount);
    {
        py::gil_scoped_release unlocked;
        terrain.sweep(startNumbers, endNumbers, radiusNumbers, times, normalNumbers,
                      static_cast<unsigned>(threads));
    }
    return py::make_tuple(std::move(t), std::move(normals));
}

}  // namespace

PYBIND11_MODULE(trundleball, m) {
    m.doc() =
        "A ball on a terrain of triangles: the earliest contact of swept balls, many at once "
        "on every core, and a ball stepped on the terrain. The contacts are those of "
        "`trundleball-sim sweep` for the same float32 numbers, bit for bit.";
    m.attr("__version__") = TRUNDLEBALL_VERSION;

    // The library's errors, with its messages (those the tools print). Arrays of the wrong
    // shape or kind are ValueErrors.
    py::register_exception<trundleball::Error>(m, "Error", PyExc_RuntimeError);

    py::class_<trundleball::LoadWarnings>(m, "LoadWarnings",
                                          "What a terrain holds that a ball will misbehave on "
                                          "(counts, and one line for each fault present).")
        .def_readonly("triangles_left_out", &trundleball::LoadWarnings::trianglesLeftOut,
                      "Triangles that the contact tests leave out, whole or in part.")
        .def_readonly("triangles_facing_down", &trundleball::LoadWarnings::trianglesFacingDown,
                      "Faces that point down: a ball from above passes through them.")
        .def_readonly("triangles_at_drop_height", &trundleball::LoadWarnings::trianglesAtDropHeight,
                      "Triangles at or above the drop height over the drop square.")
        .def_readonly("drop_points_without_ground",
                      &trundleball::LoadWarnings::dropPointsWithoutGround,
                      "Drop points with no ground below them.")
        .def_readonly("drop_points_in_holes", &trundleball::LoadWarnings::dropPointsInHoles,
                      "Drop points without ground that lie in holes of the terrain.")
        .def_readonly("drop_points", &trundleball::LoadWarnings::dropPoints,
                      "The drop points (41 x 41).")
        .def_readonly("lines", &trundleball::LoadWarnings::lines,
                      "One line for each fault, as trundleball-sim prints them after "
                      "'trundleball-sim: FILE: '; empty when there is none.")
        .def("__bool__", [](const trundleball::LoadWarnings& w) { return !w.lines.empty(); })
        .def("__repr__", [](const trundleball::LoadWarnings& w) {
            return "<trundleball.LoadWarnings: " + std::to_string(w.lines.size()) + " line(s)>";
        });

    py::class_<trundleball::Terrain>(m, "Terrain",
                                     "A terrain of triangles and the collision search over "
                                     "them. Never changed once made: any number of threads "
                                     "may sweep it at once.")
        .def(py::init([](const py::handle& corners) { return terrainFromCorners(corners); }),
             py::arg("corners"),
             "The terrain of the corners: an array of shape (N, 3, 3), the corners P, Q, R "
             "of each triangle in the mesh file's order, each x, y, z (float32 at best; any "
             "real numbers are converted). Raises trundleball.Error when a number is not "
             "finite, ValueError for another shape.")
        .def_static(
            "load",
            [](const py::object& path) {
                const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
                py::gil_scoped_release unlocked;
                return trundleball::Terrain::load(name);
            },
            py::arg("path"),
            "Reads the mesh file at path (nine numbers a line: P, Q, R). Raises "
            "trundleball.Error with trundleball-sim's message when it cannot be read.")
        .def("sweep", &sweepBatch, py::arg("starts"), py::arg("ends"), py::arg("radii"),
             py::arg("threads") = 0,
             "The earliest contact of each swept ball: starts and ends of shape (M, 3), radii "
             "of shape (M,) or one number. Returns (t, normals), float32 arrays of shape (M,) "
             "and (M, 3): t the fraction of the way to the contact (1: none), normals its unit "
             "normal ((0, 1, 0) when none). threads=0 uses one thread per usable core; the "
             "answers are the same bits with any number. The interpreter's lock is released "
             "while it works. Raises trundleball.Error naming the first sweep that cannot be "
             "used (a number not finite, a negative radius) before any is answered.")
        .def_property_readonly("warnings", &trundleball::Terrain::warnings,
                               py::return_value_policy::copy,
                               "The load warnings (trundleball.LoadWarnings).")
        .def_property_readonly("triangle_count", &trundleball::Terrain::triangleCount,
                               "The number of triangles.")
        .def("__repr__", [](const trundleball::Terrain& terrain) {
            return "<trundleball.Terrain of " + std::to_string(terrain.triangleCount()) +
                   " triangles>";
        });

    py::class_<trundleball::Ball>(m, "Ball",
                                  "The ball of radius 0.1 stepped on a terrain as "
                                  "`trundleball-sim run --seed SEED` steps it, dropped anew at "
                                  "points drawn from its own seed. It keeps its terrain alive.")
        .def(py::init([](const trundleball::Terrain& terrain, long long seed) {
                 if (seed < 0 || seed > std::numeric_limits<std::uint32_t>::max()) {
                     throw py::value_error("seed must be from 0 to 4294967295, not " +
                                           std::to_string(seed));
                 }
                 return trundleball::Ball(terrain, static_cast<std::uint32_t>(seed));
             }),
             py::arg("terrain"), py::arg("seed"),
             "Starts at (10, 10, 2), thrown up at (0, 5, 0), as the simulator's ball does.")
        .def("step", &trundleball::Ball::step, py::arg("seconds"),
             "Moves the ball on by seconds of time. Raises trundleball.Error when seconds is "
             "not a positive finite number.")
        .def(
            "place",
            [](trundleball::Ball& ball, const py::handle& position, const py::handle& velocity) {
                ball.place(threeFloats(position, "position"), threeFloats(velocity, "velocity"));
            },
            py::arg("position"), py::arg("velocity"),
            "Puts the ball at position (x, y, z) with velocity (x, y, z), as float32.")
        .def_property_readonly(
            "position", [](const trundleball::Ball& ball) { return floatVector(ball.position()); },
            "Where the ball's centre is: a float32 array of shape (3,).")
        .def_property_readonly(
            "velocity", [](const trundleball::Ball& ball) { return floatVector(ball.velocity()); },
            "The ball's velocity: a float32 array of shape (3,).")
        .def_property_readonly("radius", &trundleball::Ball::radius)
        .def_property_readonly("drops", &trundleball::Ball::drops,
                               "How many times it has been dropped anew so far.")
        .def("__copy__", [](const trundleball::Ball& ball) { return trundleball::Ball(ball); })
        .def("__deepcopy__",
             [](const trundleball::Ball& ball, const py::dict&) { return trundleball::Ball(ball); });
}
