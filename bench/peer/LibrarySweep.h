#pragma once

#include <functional>

#include "math/Vector3.h"

class Terrain;
struct Sweep;

// A sweep as the side-by-side benchmark times it: the fraction of the query's segment at
// which its ball first touches the terrain (1 when it touches nothing), and the contact
// normal there.
using SweepFunction = std::function<float(const Sweep&, Vector3&)>;

// The general-purpose collision library's sphere sweep against the terrain's triangles;
// an empty function where the benchmarks are built without that library, so that they
// compare our search with the plain scan only.
SweepFunction librarySweep(const Terrain& terrain);
