/*
 * Copies a terrain's triangles into a Bullet collision world and answers sphere sweeps against
 * them. The constructor fills the mesh, builds the bounding-volume tree over it and puts one
 * collision object into the world; each sweep then only queries that world. Vertices are copied,
 * so the Terrain is not needed after construction.
 */
#include "BulletTerrain.h"

#include <btBulletCollisionCommon.h>

#include "geometry/Triangle.h"
#include "world/Terrain.h"

namespace {

btVector3 toBullet(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}

}  // namespace

// Everything the library's world needs, in the order it must be built (and, reversed,
// torn down).
struct BulletTerrain::Parts {
    // 32-bit indices: each triangle brings three vertices of its own, so 49,000 triangles need
    // 147,000, past the 65,535 that 16 bits reach.
    btTriangleMesh mesh{true, false};
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    // One sphere per radius asked for; the ball's radius in practice.
    std::unique_ptr<btSphereShape> sphere;
};

BulletTerrain::BulletTerrain(const Terrain& terrain) : parts(std::make_unique<Parts>()) {
    for (std::size_t i = 0; i < terrain.triangleCount(); ++i) {
        const Triangle& t = terrain.getTriangle(i);
        if (t.isDegenerate()) {
            continue;
        }
        parts->mesh.addTriangle(toBullet(*t.getVertex(0)), toBullet(*t.getVertex(1)),
                                toBullet(*t.getVertex(2)), false);
    }
    // The tree is built here from the mesh as it stands, so every triangle must have been added by
    // now.
    parts->shape = std::make_unique<btBvhTriangleMeshShape>(&parts->mesh, true);
    parts->object.setCollisionShape(parts->shape.get());
    parts->world.addCollisionObject(&parts->object);
    parts->world.updateAabbs();
}

BulletTerrain::~BulletTerrain() {
    parts->world.removeCollisionObject(&parts->object);
}

float BulletTerrain::sweep(Vector3 start, Vector3 end, float radius, Vector3& normal) {
    // The sphere is kept between calls and replaced when the radius differs, so threads sweeping
    // with different radii must not share one object.
    if (!parts->sphere || parts->sphere->getRadius() != radius) {
        parts->sphere = std::make_unique<btSphereShape>(radius);
    }
    btTransform from;
    from.setIdentity();
    from.setOrigin(toBullet(start));
    btTransform to;
    to.setIdentity();
    to.setOrigin(toBullet(end));
    btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
    parts->world.convexSweepTest(parts->sphere.get(), from, to, result);
    if (!result.hasHit()) {
        return 1.0f;
    }
    normal = Vector3(result.m_hitNormalWorld.x(), result.m_hitNormalWorld.y(),
                     result.m_hitNormalWorld.z());
    return result.m_closestHitFraction;
}
