#include "EmbreeTerrain.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/Triangle.h"
#include "physics/ContactTimes.h"
#include "physics/PatchContact.h"
#include "physics/PhysicsConstants.h"
#include "physics/TriangleRecord.h"
#include "physics/TriangleTests.h"
#include "physics/TriangleTimes.h"
#include "world/Terrain.h"

namespace {

// Growth of each box beyond the radius, per unit of the largest magnitude of its
// coordinates (dimensionless): about eight float steps, room for the rounding of the box's
// own corners, of the contact tests' offsets from the vertices and of the library's
// ray-box slabs, which without its robust mode may cut a box short by a few steps.
constexpr float boxRelativeMargin = 1e-6f;

// The library's device: a few build threads, since the machine is shared and the build is
// not what is timed.
constexpr const char* deviceConfig = "threads=4";

// The ball of one sweep, which the hit test reads: the library hands each primitive's
// test the context it was called with, so the query's own data travel behind it. The
// library's context must come first, at the same address, which only a standard-layout
// struct promises.
struct SweepQuery {
    RTCIntersectContext context;
    const TriangleTests* tests;
    // The ball's displacement, which the normals of vertices and edges read.
    const Vector3* direction;
};
static_assert(std::is_standard_layout_v<SweepQuery>);

void throwIfFailed(RTCDevice device, const char* what) {
    const RTCError error = rtcGetDeviceError(device);
    if (error != RTC_ERROR_NONE) {
        throw std::runtime_error(std::string("Embree peer: ") + what + " failed (error " +
                                 std::to_string(static_cast<int>(error)) + ")");
    }
}

RTCRayHit segmentRay(Vector3 start, Vector3 end) {
    RTCRayHit rayHit{};
    rayHit.ray.org_x = start.x;
    rayHit.ray.org_y = start.y;
    rayHit.ray.org_z = start.z;
    const Vector3 d = end - start;
    rayHit.ray.dir_x = d.x;
    rayHit.ray.dir_y = d.y;
    rayHit.ray.dir_z = d.z;
    // The whole segment, as fractions of it: the same times as our search's.
    rayHit.ray.tnear = 0.0f;
    rayHit.ray.tfar = noContact;
    rayHit.ray.mask = ~0u;
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rayHit;
}

}  // namespace

struct EmbreeTerrain::Parts {
    RTCDevice device = nullptr;
    RTCScene sweepScene = nullptr;
    RTCScene rayScene = nullptr;
    float radius = 0.0f;
    // The non-degenerate triangles, primitive i of both scenes being triangles[i].
    std::vector<TriangleRecord> triangles;

    ~Parts() {
        if (rayScene != nullptr) {
            rtcReleaseScene(rayScene);
        }
        if (sweepScene != nullptr) {
            rtcReleaseScene(sweepScene);
        }
        if (device != nullptr) {
            rtcReleaseDevice(device);
        }
    }

    RTCScene newScene() const {
        RTCScene scene = rtcNewScene(device);
        // Not robust: the library's fast traversal, which the boxes' margin makes up for.
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_NONE);
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        return scene;
    }

    // A triangle's box grown by the radius, the margin of the face test's inside checks
    // and the rounding margin: every centre at which our tests can report a contact with
    // the triangle lies in it.
    static void boundsOf(const RTCBoundsFunctionArguments* args) {
        const Parts& parts = *static_cast<const Parts*>(args->geometryUserPtr);
        const TriangleRecord& record = parts.triangles[args->primID];
        float lower[3];
        float upper[3];
        float magnitude = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            lower[axis] =
                std::min({record.vertex[0][axis], record.vertex[1][axis], record.vertex[2][axis]});
            upper[axis] =
                std::max({record.vertex[0][axis], record.vertex[1][axis], record.vertex[2][axis]});
            magnitude = std::max({magnitude, std::fabs(lower[axis]), std::fabs(upper[axis])});
        }
        const float grow = parts.radius + defaultInsideMargin + boxRelativeMargin * magnitude;
        RTCBounds& box = *args->bounds_o;
        box.lower_x = lower[0] - grow;
        box.lower_y = lower[1] - grow;
        box.lower_z = lower[2] - grow;
        box.upper_x = upper[0] + grow;
        box.upper_y = upper[1] + grow;
        box.upper_z = upper[2] + grow;
    }

    // Our seven contact tests of the one triangle, as the plain scan runs them; a contact
    // earlier than the best so far becomes the ray's hit, its end the contact's time.
    static void intersect(const RTCIntersectFunctionNArguments* args) {
        if (args->valid[0] == 0) {
            return;
        }
        const Parts& parts = *static_cast<const Parts*>(args->geometryUserPtr);
        const SweepQuery& query = *reinterpret_cast<const SweepQuery*>(args->context);
        RTCRayHit& rayHit = *reinterpret_cast<RTCRayHit*>(args->rayhit);
        const TriangleRecord& record = parts.triangles[args->primID];
        TriangleTimes times;
        query.tests->evaluateVertices(record, times);
        query.tests->evaluateFaceAndEdges(record, times);
        if (!(contact::earliestTime(times) < rayHit.ray.tfar)) {
            return;
        }
        // The normal that the plain scan would bounce off, were this its only triangle.
        Vector3 normal;
        PatchContact one(*query.direction, defaultBlendWindow, normal);
        one.combine(*record.triangle, times);
        one.finish();
        rayHit.ray.tfar = one.earliest();
        rayHit.hit.Ng_x = normal.x;
        rayHit.hit.Ng_y = normal.y;
        rayHit.hit.Ng_z = normal.z;
        rayHit.hit.primID = args->primID;
        rayHit.hit.geomID = args->geomID;
    }

    void buildSweepScene() {
        sweepScene = newScene();
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(geometry, static_cast<unsigned>(triangles.size()));
        rtcSetGeometryUserData(geometry, this);
        rtcSetGeometryBoundsFunction(geometry, &Parts::boundsOf, this);
        rtcSetGeometryIntersectFunction(geometry, &Parts::intersect);
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(sweepScene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(sweepScene);
        throwIfFailed(device, "building the swept-ball scene");
    }

    void buildRayScene() {
        rayScene = newScene();
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        const auto count = static_cast<unsigned>(triangles.size());
        auto* vertices = static_cast<float*>(
            rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                    3 * sizeof(float), 3 * static_cast<std::size_t>(count)));
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), count));
        throwIfFailed(device, "allocating the triangle mesh");
        // Three corners of its own per triangle: the same triangles as the swept-ball
        // scene's, whichever corners the terrain shares.
        for (unsigned i = 0; i < count; ++i) {
            for (int j = 0; j < 3; ++j) {
                for (int axis = 0; axis < 3; ++axis) {
                    vertices[9 * i + 3 * j + axis] = triangles[i].vertex[j][axis];
                }
                indices[3 * i + j] = 3 * i + j;
            }
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(rayScene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(rayScene);
        throwIfFailed(device, "building the triangle-mesh scene");
    }
};

EmbreeTerrain::EmbreeTerrain(const Terrain& terrain, float radius)
    : parts(std::make_unique<Parts>()) {
    parts->radius = radius;
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        // A degenerate triangle takes part in no test, in our search as here.
        if (!t.isDegenerate()) {
            parts->triangles.push_back(TriangleRecord::of(t));
        }
    }
    parts->device = rtcNewDevice(deviceConfig);
    if (parts->device == nullptr) {
        throw std::runtime_error("Embree peer: the library's device could not be made (error " +
                                 std::to_string(static_cast<int>(rtcGetDeviceError(nullptr))) +
                                 ")");
    }
    parts->buildSweepScene();
    parts->buildRayScene();
}

EmbreeTerrain::~EmbreeTerrain() = default;

float EmbreeTerrain::sweep(Vector3 start, Vector3 end, float radius, Vector3& normal) const {
    if (radius > parts->radius) {
        throw std::invalid_argument("Embree peer: a ball of radius " + std::to_string(radius) +
                                    " is larger than the " + std::to_string(parts->radius) +
                                    " its boxes were grown by");
    }
    const TriangleTests tests(contact::sweptBall(start, end, radius), defaultInsideMargin);
    SweepQuery query{};
    rtcInitIntersectContext(&query.context);
    query.context.flags = RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
    query.tests = &tests;
    const Vector3 direction = end - start;
    query.direction = &direction;
    RTCRayHit rayHit = segmentRay(start, end);
    rtcIntersect1(parts->sweepScene, &query.context, &rayHit);
    if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
        return noContact;
    }
    normal = Vector3(rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z);
    return rayHit.ray.tfar;
}

float EmbreeTerrain::ray(Vector3 start, Vector3 end, Vector3& normal) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    context.flags = RTC_INTERSECT_CONTEXT_FLAG_INCOHERENT;
    RTCRayHit rayHit = segmentRay(start, end);
    rtcIntersect1(parts->rayScene, &context, &rayHit);
    if (rayHit.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
        return noContact;
    }
    normal = Vector3(rayHit.hit.Ng_x, rayHit.hit.Ng_y, rayHit.hit.Ng_z);
    normal.normalize();
    return rayHit.ray.tfar;
}
