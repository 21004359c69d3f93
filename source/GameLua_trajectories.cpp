/*
 * Keeps the points and puffs of shot trajectories in two halves of the lists. The current shot
 * uses three lists starting at m_trajectoryBase, and the other three hold the shot before.
 * startNewTrajectory swaps the halves and clears the new one, so the previous shot's path survives
 * one more shot. Points and puffs are added only to the current half.
 */
#include <GameLua.h>

#include <lang/Math.h>

void GameLua::startNewTrajectory() {
    // Alternates between 0 and 3: with a new base of 3, lists 3 to 5 are cleared and lists 0 to 2
    // keep the last shot.
    m_trajectoryBase = m_trajectoryBase == 0 ? 3 : 0;
    for (int k = m_trajectoryBase; k < m_trajectoryBase + 3; ++k) {
        m_trajectoryPoints[k].clear();
        m_trajectoryPuffs[k].clear();
    }
}

void GameLua::clearTrajectories() {
    for (int k = 0; k < TRAJECTORY_LISTS; ++k) {
        m_trajectoryPoints[k].clear();
        m_trajectoryPuffs[k].clear();
    }
}

namespace {

// The list of sub-trajectory sub (1 to 3) of the current shot, or null for
// another number.
lang::Array<math::float2>* subTrajectory(lang::Array<math::float2>* lists, int base, float sub) {
    // A sub of 2 picks list base + 1; 0 or 4 gives null, and the point is dropped.
    const int n = lang::Math::saturatedInt(sub);
    return n >= 1 && n <= 3 ? &lists[base + n - 1] : nullptr;
}

} // namespace

void GameLua::addToTrajectory(float sub, float x, float y) {
    if (lang::Array<math::float2>* list = subTrajectory(m_trajectoryPoints, m_trajectoryBase, sub))
        list->add(math::float2(x, y));
}

void GameLua::addPuffToTrajectory(float sub, float x, float y) {
    if (lang::Array<math::float2>* list = subTrajectory(m_trajectoryPuffs, m_trajectoryBase, sub))
        list->add(math::float2(x, y));
}
