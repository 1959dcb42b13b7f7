#include "world/CornerGroups.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "world/MeshFile.h"
#include "world/VertexKey.h"

namespace {

// An open-addressing table from vertex keys to group numbers, kept at most half full.
class GroupTable {
  public:
    explicit GroupTable(std::size_t expectedKeys) { resize(std::max(expectedKeys, minimumSlots)); }

    // The group of key; a new group, numbered in order of first appearance, for a new key.
    std::uint32_t groupOf(const VertexKey& key) {
        std::size_t slot = key.hash() & mask;
        while (slots[slot] != empty) {
            if (keys[slots[slot]] == key) {
                return slots[slot];
            }
            slot = (slot + 1) & mask;
        }
        const auto group = static_cast<std::uint32_t>(keys.size());
        keys.push_back(key);
        slots[slot] = group;
        if (2 * keys.size() > slots.size()) {
            resize(slots.size());
        }
        return group;
    }

    std::size_t groupCount() const { return keys.size(); }

  private:
    static constexpr std::uint32_t empty = UINT32_MAX;
    static constexpr std::size_t minimumSlots = 16;

    // Room for keysToHold keys at most half full (a power of two), every group placed anew.
    void resize(std::size_t keysToHold) {
        std::size_t size = minimumSlots;
        while (size < 2 * keysToHold) {
            size *= 2;
        }
        slots.assign(size, empty);
        mask = size - 1;
        for (std::uint32_t group = 0; group < keys.size(); ++group) {
            std::size_t slot = keys[group].hash() & mask;
            while (slots[slot] != empty) {
                slot = (slot + 1) & mask;
            }
            slots[slot] = group;
        }
    }

    std::vector<std::uint32_t> slots;
    std::vector<VertexKey> keys;
    std::size_t mask = 0;
};

}  // namespace

CornerGroups::CornerGroups(const std::vector<MeshRecord>& records) {
    // Step 1: the group of every corner.
    const std::size_t triangles = records.size();
    assert(triangles < noGroup / 3);
    GroupTable table(triangles);
    groupOfCorner.resize(3 * triangles);
    for (std::size_t i = 0; i < triangles; ++i) {
        const Vector3* corners[3] = {&records[i].q, &records[i].p, &records[i].r};
        for (std::size_t j = 0; j < 3; ++j) {
            VertexKey key;
            groupOfCorner[3 * i + j] =
                VertexKey::of(*corners[j], key) ? table.groupOf(key) : noGroup;
        }
    }

    // Step 2: each group's members in ascending order, a triangle with two equal corners
    // once: count, then fill, both in triangle order.
    const std::size_t groups = table.groupCount();
    std::vector<std::uint32_t> lastMember(groups, noGroup);
    groupStart.assign(groups + 1, 0);
    const auto forEachMembership = [&](auto&& action) {
        std::fill(lastMember.begin(), lastMember.end(), noGroup);
        for (std::size_t i = 0; i < triangles; ++i) {
            for (std::size_t j = 0; j < 3; ++j) {
                const std::uint32_t group = groupOfCorner[3 * i + j];
                if (group != noGroup && lastMember[group] != i) {
                    lastMember[group] = static_cast<std::uint32_t>(i);
                    action(group, static_cast<std::uint32_t>(i));
                }
            }
        }
    };
    forEachMembership([&](std::uint32_t group, std::uint32_t) { ++groupStart[group + 1]; });
    for (std::size_t g = 0; g < groups; ++g) {
        groupStart[g + 1] += groupStart[g];
    }
    members.resize(groupStart[groups]);
    std::vector<std::uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
    forEachMembership([&](std::uint32_t group, std::uint32_t i) { members[fill[group]++] = i; });
}

std::unique_ptr<SharedNeighbours> CornerGroups::share() {
    return std::make_unique<SharedNeighbours>(std::move(groupOfCorner), std::move(groupStart),
                                              std::move(members));
}
