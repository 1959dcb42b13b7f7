// The collision search against the double-precision reference of tests/support: on every
// shape that terrain-gen makes, at several grid spacings, and on hand-made level grids,
// random clean queries are swept through earliestContact exactly as the simulator's sweep
// command calls it, and through the reference. Neither may find a contact that the other
// misses, and the times must agree within 1e-3 for all but one query in a thousand.
//
// Which queries are clean is decided by the reference alone, never by the engine's answer.
// A clean query starts clear of the terrain, and its first contact lies well inside a face,
// well between an edge's ends, or on a corner well away from the edges that meet there; it
// is not grazing and not at the very end of the segment; a miss stays clear by a margin.
// Queries on which the game's rules part from true geometry on purpose are left out and
// counted:
// - faces are one-sided: a face touched first from behind (below the terrain) counts for
//   nothing in the engine;
// - the approach condition: a triangle whose normal does not face against the motion gives
//   no contact at all, with its face, its edges or its corners (a ball falling past a steep
//   flank away from which it moves);
// - corner rounding: the corner test forms the offset from the corner to the start, then
//   its squared length, in single precision: a few float steps of the squared distance
//   (some 1e-6 of it), wherever the terrain lies. Left out are queries whose path enters
//   the ball around a corner widened by that much earlier than the contact (or at all, for
//   a miss), and corner contacts whose time that narrowing or widening moves by more than
//   the agreement asked for: in practice almost none;
// - frame resolution: the edge test and the face test's inside checks work in the
//   triangle's single-precision frames, which place the points of an edge off its line by
//   some 1e-6 of the edge's length (1.4e-4 units at the far ends of the 101-unit edges of
//   the single triangle). Left out are edge contacts whose time such an offset moves by
//   more than half the agreement asked for; a face contact must lie that much farther
//   inside. Where the frames' arc cosines resolve the angle of a nearly level edge to only
//   a few 1e-4 rad, the far end of a 0.9-unit edge lies up to 1.5e-4 units off: rare
//   enough to stay within the one query in a thousand allowed.
//
// TRUNDLEBALL_REFERENCE_QUERIES=N sets the number of clean queries per terrain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "math/Vector3.h"
#include "physics/PhysicsEngine.h"
#include "support/ReferenceSweep.h"
#include "support/TerrainGenRun.h"
#include "world/MeshFile.h"
#include "world/Terrain.h"

namespace {

// ---------------------------------------------------------------------------------------
// Margins of a clean query, world units unless said otherwise

// The start's least distance from the terrain beyond the radius.
constexpr double startMargin = 1e-3;
// The contact's least distance from the border of its feature.
constexpr double featureMargin = 1e-3;
// The least distance, along the path, from the contact to the end of the segment: a contact
// at the end itself reads as none.
constexpr double endMargin = 1e-3;
// A miss stays this far beyond the radius from the terrain all along the path.
constexpr double missMargin = 1e-3;
// Least cosine of the motion with the direction to the touched point (dimensionless):
// a grazing contact moves a long way along the path for a tiny change in distance.
constexpr double minApproachCosine = 0.05;
// Float steps of the squared distance from the start to a corner that the corner test's
// value may be off by: three roundings of the offset's components, three of their squares
// and two of their sum, each by at most half a step of a value no larger than the squared
// distance, with room to spare.
constexpr double cornerRoundingSteps = 4.0;
// How far off its line, relative to the triangle's longest edge, a frame may place a point
// of an edge: measured 1.4e-6 on the single triangle, with room to spare (dimensionless).
constexpr double frameResolution = 4e-6;
// Two reference sweeps, true and ruled, that agree closer than this (fraction of the
// segment) found the same contact.
constexpr double sameContact = 1e-9;

// What is asserted: contact times within this (fraction of the segment) for at least this
// share of the clean queries; the share within the finer step is only printed.
constexpr double timeAgreement = 1e-3;
constexpr double fineAgreement = 1e-4;
constexpr double requiredShare = 0.999;

// Clean queries per terrain. A build with assertions is the sanitizer build, many times
// slower: fewer queries there.
#ifdef NDEBUG
constexpr long defaultQueries = 3000;
#else
constexpr long defaultQueries = 300;
#endif
// Queries drawn for each one asked for, at most, before the generator gives up.
constexpr long drawsPerQuery = 20;

long queriesPerTerrain() {
    if (const char* text = std::getenv("TRUNDLEBALL_REFERENCE_QUERIES")) {
        return std::max(1L, std::atol(text));
    }
    return defaultQueries;
}

// ---------------------------------------------------------------------------------------
// The terrains

// Level ground at height 0: columns square quads across [-halfWidth, halfWidth] in x and
// as many rows as make 4900 triangles, centred on z = 0, written with six decimals as
// terrain-gen writes its numbers and read back through the mesh reader.
std::vector<MeshRecord> levelGrid(int columns, double halfWidth) {
    const int rows = 2450 / columns;
    const double cell = 2.0 * halfWidth / columns;
    auto point = [&](int i, int j) {
        char text[96];
        std::snprintf(text, sizeof text, "%.6f 0.000000 %.6f ", -halfWidth + cell * i,
                      cell * (j - 0.5 * rows));
        return std::string(text);
    };
    std::string mesh;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // P Q R with (P - Q) x (R - Q) pointing up: (i, j + 1), (i, j), (i + 1, j).
            mesh += point(i, j + 1) + point(i, j) + point(i + 1, j) + "\n";
            mesh += point(i + 1, j) + point(i + 1, j + 1) + point(i, j + 1) + "\n";
        }
    }
    std::istringstream in(mesh);
    return readMeshRecords(in, "level grid", RecordCount::atLeastOne);
}

struct TerrainCase {
    std::string name;
    std::function<std::vector<MeshRecord>()> records;
};

std::ostream& operator<<(std::ostream& out, const TerrainCase& c) {
    return out << c.name;
}

TerrainCase shape(const std::string& name, const std::string& arguments) {
    return {name, [arguments] { return generatedRecords(arguments); }};
}

TerrainCase level(const std::string& name, int columns, double halfWidth) {
    return {name, [columns, halfWidth] { return levelGrid(columns, halfWidth); }};
}

// Every shape at the default spacing of 0.9, then other spacings: 45 / 50 is exact in
// neither binary nor decimal, 44 / 50, 42.6 / 50 and 35.54 / 50 round differently, grids
// of other column counts give 44 / 49, 42.6 / 43 and 35.54 / 60, and the level grids
// written here by hand (read through the mesh reader, not the generator) 44 / 49 and
// 45 / 49. A new shape or grid option of terrain-gen is one more row.
const std::vector<TerrainCase> terrainCases = {
    shape("Rolling", "--shape rolling"),
    shape("Flat", "--shape flat"),
    shape("Tilted", "--shape tilted"),
    shape("Valley", "--shape valley"),
    shape("Spikes", "--shape spikes"),
    shape("Single", "--shape single"),
    shape("RollingHalfWidth22", "--shape rolling --half-width 22"),
    shape("FlatHalfWidth22", "--shape flat --half-width 22"),
    shape("FlatHalfWidth21_3", "--shape flat --half-width 21.3"),
    shape("TiltedHalfWidth21_3", "--shape tilted --half-width 21.3"),
    shape("ValleyHalfWidth17_77", "--shape valley --half-width 17.77"),
    shape("SpikesHalfWidth17_77", "--shape spikes --half-width 17.77 --seed 7"),
    shape("FlatHalfWidth17_77", "--shape flat --half-width 17.77"),
    shape("Terraces", "--shape terraces"),
    shape("TerracesColumns49Over44", "--shape terraces --columns 49 --rows 49 --half-width 22"),
    shape("FlatColumns49Over44", "--shape flat --columns 49 --rows 50 --half-width 22"),
    shape("RollingColumns43Over42_6", "--shape rolling --columns 43 --rows 57 --half-width 21.3"),
    shape("SpikesColumns60Over35_54", "--shape spikes --columns 60 --rows 40 --half-width 17.77"),
    level("Level49ColumnsOver44", 49, 22.0),
    level("Level49ColumnsOver45", 49, 22.5),
    level("Level50ColumnsOver44", 50, 22.0),
    // Far from the origin, along x and along the diagonal, where every coordinate is large
    // and float steps are coarse (4.9e-4 at 5,000 units): a formula that subtracts large
    // coordinates after squaring or transforming them loses the contact there.
    shape("RollingAt200AlongX", "--shape rolling --offset 200 0"),
    shape("RollingAt1000AlongX", "--shape rolling --offset 1000 0"),
    shape("RollingAt5000AlongX", "--shape rolling --offset 5000 0"),
    shape("SpikesAt200Diagonal", "--shape spikes --offset 141.4 141.4"),
    shape("TiltedAt1000Diagonal", "--shape tilted --half-width 21.3 --offset 707.1 707.1"),
    shape("TerracesAt5000Diagonal", "--shape terraces --offset 3535.5 -3535.5"),
    shape("ValleyAt5000AlongZ", "--shape valley --half-width 17.77 --offset 0 -5000"),
    shape("SingleAt5000AlongX", "--shape single --offset 5000 0"),
    // The large terrain that terrain-gen makes, reaching 220 units out.
    shape("Rolling490000Over220", "--triangles 490000 --half-width 220"),
};

// ---------------------------------------------------------------------------------------
// The queries

// Why a drawn query is not used.
enum class Verdict {
    clean,
    startTooClose,
    oneSidedFace,
    approachCondition,
    cornerRounding,
    frameResolution,
    nearFeatureBorder,
    grazing,
    nearEnd,
    nearMiss,
};
constexpr int verdictCount = 10;
const char* const verdictNames[verdictCount] = {
    "clean",           "start too close",  "one-sided face", "approach condition",
    "corner rounding", "frame resolution", "near a border",  "grazing",
    "near the end",    "near miss"};

struct Query {
    Vector3 start;
    Vector3 end;
    float radius = 0.0f;
};

SweepQuery inDouble(const Query& q) {
    return {{q.start.x, q.start.y, q.start.z}, {q.end.x, q.end.y, q.end.z}, q.radius};
}

Vector3 toFloat(Vector3d v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The reference's answer, and whether the query is clean.
struct Judged {
    Verdict verdict = Verdict::clean;
    SweepContact contact;
};

// How much the corner test's squared distance from the start p to the corner v may be off.
double cornerSlack(Vector3d p, Vector3d v) {
    const Vector3d w = p - v;
    return cornerRoundingSteps * std::numeric_limits<float>::epsilon() * dot(w, w);
}

// True when the corner test's rounding may move the engine's time by more than the
// agreement asked for: a corner ball widened by the slack is entered well before the
// contact t (or at all when there is none), or the contact is a corner whose ball,
// narrowed by the slack, is entered well after it.
bool cornerRoundingMatters(const ReferenceTerrain& terrain, const SweepQuery& q,
                           const SweepContact& contact) {
    const double r2 = q.radius * q.radius;
    // A corner that the widened ball can touch lies within the path's length and twice the
    // radius of the start.
    const double farthest = length(q.end - q.start) + 2.0 * q.radius;
    const double widest = std::sqrt(r2 + cornerSlack({farthest, 0.0, 0.0}, {0.0, 0.0, 0.0}));
    const double widened = terrain.cornerEntryTime(
        q, [&](Vector3d v) { return std::sqrt(r2 + cornerSlack(q.start, v)); }, widest - q.radius);
    if (contact.feature == SweepFeature::none) {
        return widened < 1.0;
    }
    if (widened < contact.t - timeAgreement) {
        return true;
    }
    if (contact.feature != SweepFeature::vertex) {
        return false;
    }
    const Vector3d corner = terrain.triangle(contact.triangle).corner[contact.index];
    const double narrowed2 = r2 - cornerSlack(q.start, corner);
    return narrowed2 <= 0.0 ||
           pointEntryTime(corner, q, std::sqrt(narrowed2)) > contact.t + timeAgreement;
}

Judged judge(const ReferenceTerrain& terrain, const Query& query) {
    const SweepQuery q = inDouble(query);
    Judged j;
    if (terrain.clearance(q.start, q.radius + startMargin) <= q.radius + startMargin) {
        j.verdict = Verdict::startTooClose;
        return j;
    }

    // What true geometry touches first, and what the game's rules let the ball touch.
    const SweepContact truth = terrain.sweep(q, SweepRules::trueGeometry).contact;
    const SweepContact ruled = terrain.sweep(q, SweepRules::oneSidedApproaching).contact;
    j.contact = ruled;
    if (truth.feature != ruled.feature || std::fabs(truth.t - ruled.t) > sameContact) {
        const bool fromBehind = truth.feature == SweepFeature::face && !truth.fromNormalSide;
        j.verdict = fromBehind ? Verdict::oneSidedFace : Verdict::approachCondition;
        return j;
    }

    if (cornerRoundingMatters(terrain, q, ruled)) {
        j.verdict = Verdict::cornerRounding;
        return j;
    }
    if (ruled.feature == SweepFeature::none) {
        SweepQuery wider = q;
        wider.radius += missMargin;
        const bool near =
            terrain.sweep(wider, SweepRules::trueGeometry).contact.feature != SweepFeature::none;
        j.verdict = near ? Verdict::nearMiss : Verdict::clean;
        return j;
    }
    // How far the frames of the touched triangle may misplace the contact.
    const SweepTriangle& touched = terrain.triangle(ruled.triangle);
    double longestEdge = 0.0;
    for (int k = 0; k < 3; ++k) {
        longestEdge =
            std::max(longestEdge, length(touched.corner[(k + 1) % 3] - touched.corner[k]));
    }
    const double frameSlack = frameResolution * longestEdge;
    const double approachSpeed = length(q.end - q.start) * ruled.approachCosine;
    if (ruled.feature == SweepFeature::edge && frameSlack > 0.5 * timeAgreement * approachSpeed) {
        j.verdict = Verdict::frameResolution;
    } else if (ruled.borderDistance < std::max(featureMargin, frameSlack)) {
        j.verdict = Verdict::nearFeatureBorder;
    } else if (ruled.approachCosine < minApproachCosine) {
        j.verdict = Verdict::grazing;
    } else if ((1.0 - ruled.t) * length(q.end - q.start) < endMargin) {
        j.verdict = Verdict::nearEnd;
    }
    return j;
}

// Draws queries aimed at the terrain: a random triangle, a point on its face, an edge or a
// corner, a radius, and a downward motion that brings the sphere to that point somewhere
// along (or beyond) a step's chord or a longer sweep; some start straight above the
// terrain instead. What the sphere really touches first is the reference's business.
class QueryMaker {
  public:
    QueryMaker(const ReferenceTerrain& terrain, unsigned seed) : terrain(terrain), random(seed) {}

    Query next() {
        const SweepTriangle& tri = terrain.triangle(pick(terrain.size()));
        const float radius = radii[pick(radii.size())];

        // A downward direction, 15 to 90 degrees below the horizontal.
        const double heading = uniform(0.0, 2.0 * pi);
        const double dip = uniform(pi / 12.0, pi / 2.0);
        const Vector3d down{std::cos(dip) * std::cos(heading), -std::sin(dip),
                            std::cos(dip) * std::sin(heading)};

        // A step's chord at 1/60 s (speeds up to 14 units per second, a fall from the
        // respawn height), or a sweep of 1 to 2 units.
        const bool chord = uniform(0.0, 1.0) < 0.6;
        const double len = chord ? uniform(0.5, 14.0) / 60.0 : uniform(1.0, 2.0);

        // The aimed point and the centre when it is touched.
        const Vector3d n = unitNormal(tri);
        const double kind = uniform(0.0, 1.0);
        Vector3d aim;
        Vector3d centre;
        if (kind < 0.15) {
            // Straight above a point of the face, clear of it, falling.
            aim = facePoint(tri);
            const Vector3d start = aim + (radius + uniform(0.002, 1.5)) * Vector3d{0, 1, 0};
            return make(start, start + len * down, radius);
        }
        if (kind < 0.6) {
            aim = facePoint(tri);
            centre = aim + static_cast<double>(radius) * n;
        } else {
            const int k = static_cast<int>(pick(3));
            const bool corner = kind >= 0.8;
            const Vector3d edge = tri.corner[(k + 1) % 3] - tri.corner[k];
            const Vector3d along = (1.0 / length(edge)) * edge;
            aim = tri.corner[k] + (corner ? 0.0 : uniform(0.0, 1.0)) * edge;
            // A direction, against the motion, in which the aimed point is the nearest
            // point of the terrain, so that the sphere may touch it first; near a smooth
            // part of the terrain few directions are, hence the tries.
            centre = aim + static_cast<double>(radius) * n;
            for (int attempt = 0; attempt < aimTries; ++attempt) {
                Vector3d away = unitUpper(n);
                if (!corner) {
                    away = away - dot(away, along) * along;
                    away = (1.0 / length(away)) * away;
                }
                const Vector3d c = aim + static_cast<double>(radius) * away;
                if (dot(away, down) < 0.0 &&
                    terrain.clearance(c, radius) >= radius * nearestTolerance) {
                    centre = c;
                    break;
                }
            }
        }
        const double along = uniform(0.05, 1.1) * len;
        const Vector3d start = centre - along * down;
        return make(start, start + len * down, radius);
    }

  private:
    static constexpr double pi = 3.14159265358979323846;
    // Directions tried for an edge or a corner before the face's normal is taken instead.
    static constexpr int aimTries = 16;
    // A point one radius from the aimed point is that far from the rest of the terrain
    // when its distance is at least this share of the radius (rounding in double).
    static constexpr double nearestTolerance = 1.0 - 1e-9;
    const std::vector<float> radii = {0.1f, 0.1f, 0.1f, 0.1f, 0.03f, 0.25f, 0.5f};

    Query make(Vector3d start, Vector3d end, float radius) const {
        return {toFloat(start), toFloat(end), radius};
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    }

    // A uniformly random point of the triangle.
    Vector3d facePoint(const SweepTriangle& tri) {
        double a = uniform(0.0, 1.0);
        double b = uniform(0.0, 1.0);
        if (a + b > 1.0) {
            a = 1.0 - a;
            b = 1.0 - b;
        }
        return tri.corner[0] + a * (tri.corner[1] - tri.corner[0]) +
               b * (tri.corner[2] - tri.corner[0]);
    }

    // A random unit vector on the side of n.
    Vector3d unitUpper(Vector3d n) {
        for (;;) {
            const Vector3d v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
            const double len = length(v);
            if (len > 0.1 && len <= 1.0) {
                const Vector3d u = (1.0 / len) * v;
                return dot(u, n) >= 0.0 ? u : u - 2.0 * dot(u, n) * n;
            }
        }
    }

    const ReferenceTerrain& terrain;
    std::mt19937_64 random;
};

std::string describe(const Query& q) {
    char text[256];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g", q.start.x, q.start.y,
                  q.start.z, q.end.x, q.end.y, q.end.z, q.radius);
    return text;
}

const char* featureName(SweepFeature f) {
    switch (f) {
        case SweepFeature::face:
            return "face";
        case SweepFeature::edge:
            return "edge";
        case SweepFeature::vertex:
            return "corner";
        case SweepFeature::none:
            break;
    }
    return "none";
}

// One clean query with both answers.
struct Compared {
    Query query;
    SweepContact reference;
    float engine = 1.0f;
    double gap() const { return std::fabs(static_cast<double>(engine) - reference.t); }
};

std::string describe(const Compared& c) {
    std::ostringstream out;
    out << "  sweep line \"" << describe(c.query) << "\": engine t = " << c.engine
        << ", reference t = " << c.reference.t << " (" << featureName(c.reference.feature);
    if (c.reference.feature != SweepFeature::none) {
        out << " of triangle " << c.reference.triangle << ", " << c.reference.borderDistance
            << " from its border";
    }
    out << ")\n";
    return out.str();
}

// ---------------------------------------------------------------------------------------
// The comparison

class SweepAgainstReference : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(SweepAgainstReference, AgreesOnEveryCleanQuery) {
    const TerrainCase& terrainCase = GetParam();
    const std::vector<MeshRecord> records = terrainCase.records();
    ASSERT_FALSE(records.empty());
    const ReferenceTerrain reference(records);
    const Terrain terrain(records);
    PhysicsEngine engine;
    engine.searchWith(terrain.triangleIndex());

    const long wanted = queriesPerTerrain();
    QueryMaker maker(reference, static_cast<unsigned>(std::hash<std::string>{}(terrainCase.name)));
    long verdicts[verdictCount] = {};
    std::vector<Compared> compared;
    for (long drawn = 0; static_cast<long>(compared.size()) < wanted; ++drawn) {
        ASSERT_LT(drawn, wanted * drawsPerQuery) << "too few clean queries on this terrain";
        const Query query = maker.next();
        const Judged judged = judge(reference, query);
        ++verdicts[static_cast<int>(judged.verdict)];
        if (judged.verdict != Verdict::clean) {
            continue;
        }
        // As the simulator's sweep command asks for it.
        Vector3 normal;
        const float t = engine.earliestContact(query.start, query.end, query.radius,
                                               terrain.getPatches(), normal);
        compared.push_back({query, judged.contact, t});
    }

    // Contacts that only one side finds, and the shares within the two steps.
    std::string mismatches;
    long missedByEngine = 0;
    long foundOnlyByEngine = 0;
    long byFeature[4] = {};  // none, face, edge, corner
    long within = 0;
    long withinFine = 0;
    long withinFineByFeature[4] = {};
    for (const Compared& c : compared) {
        const bool engineHit = c.engine < 1.0f;
        const bool referenceHit = c.reference.feature != SweepFeature::none;
        ++byFeature[static_cast<int>(c.reference.feature)];
        if (engineHit != referenceHit) {
            (referenceHit ? missedByEngine : foundOnlyByEngine) += 1;
            if (missedByEngine + foundOnlyByEngine <= 10) {
                mismatches += describe(c);
            }
        }
        within += c.gap() <= timeAgreement ? 1 : 0;
        withinFine += c.gap() <= fineAgreement ? 1 : 0;
        withinFineByFeature[static_cast<int>(c.reference.feature)] +=
            c.gap() <= fineAgreement ? 1 : 0;
    }
    std::vector<Compared> worst = compared;
    const std::size_t shown = std::min<std::size_t>(3, worst.size());
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(shown),
                      worst.end(),
                      [](const Compared& a, const Compared& b) { return a.gap() > b.gap(); });

    const double count = static_cast<double>(compared.size());
    std::ostringstream summary;
    summary << terrainCase.name << ": " << compared.size() << " clean queries (" << byFeature[1]
            << " faces, " << byFeature[2] << " edges, " << byFeature[3] << " corners, "
            << byFeature[0] << " misses), " << terrain.degenerateCount()
            << " degenerate triangles; within " << timeAgreement << ": " << 100.0 * within / count
            << " %, within " << fineAgreement << ": " << 100.0 * withinFine / count << " % (faces "
            << withinFineByFeature[1] << ", edges " << withinFineByFeature[2] << ", corners "
            << withinFineByFeature[3] << ")"
            << "; contacts the engine missed " << missedByEngine << ", found only by the engine "
            << foundOnlyByEngine << "\n  left out:";
    for (int v = 1; v < verdictCount; ++v) {
        summary << " " << verdictNames[v] << " " << verdicts[v]
                << (v + 1 < verdictCount ? "," : "");
    }
    summary << "\n  worst:\n";
    for (std::size_t i = 0; i < shown; ++i) {
        summary << describe(worst[i]);
    }
    std::cout << summary.str() << std::flush;

    EXPECT_EQ(missedByEngine, 0) << "contacts the reference finds and the engine misses:\n"
                                 << mismatches;
    EXPECT_EQ(foundOnlyByEngine, 0) << "contacts the engine finds where the reference finds none:\n"
                                    << mismatches;
    EXPECT_GE(within / count, requiredShare)
        << "share of clean queries whose times agree within " << timeAgreement;
}

INSTANTIATE_TEST_SUITE_P(Terrains, SweepAgainstReference, ::testing::ValuesIn(terrainCases),
                         [](const ::testing::TestParamInfo<TerrainCase>& info) {
                             return info.param.name;
                         });

}  // namespace
