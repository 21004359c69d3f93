/*
 * Records the path of the current shot and keeps the previous one. Points and puffs go into three
 * numbered sub-trajectories, held in either the lower or the upper half of the lists.
 * startNewTrajectory swaps halves and clears only the half it moves to.
 */
#include "GameLua.h"

#include "GameLimits.h"

#include <lang/Format.h>
#include <lang/Math.h>
#include <lang/throwError.h>
#include <lua/LuaException.h>

namespace gamecore {

void GameLua::startNewTrajectory() {
    // Flipping between 0 and 3 leaves the previous shot's three lists untouched while the new shot
    // fills the other three.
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

lang::Array<math::float2>* GameLua::subTrajectory(const char* method, lang::Array<math::float2>* lists, float sub) {
    const int n = lang::Math::saturatedInt(sub);
    // A sub number outside 1 to 3 is ignored rather than raised as an error.
    if (n < 1 || n > 3)
        return nullptr;
    int entries = 0;
    for (int k = m_trajectoryBase; k < m_trajectoryBase + 3; ++k)
        entries += m_trajectoryPoints[k].size() + m_trajectoryPuffs[k].size();
    // The limit counts the points and puffs of all three current sub-trajectories together.
    if (entries >= GameLimits::MAX_SHOT_TRAJECTORY)
        lang::throwError(lua::LuaException(lang::Format("{0}: a shot's trajectory holds at most {1} points", method,
                                                        GameLimits::MAX_SHOT_TRAJECTORY)));
    // For example, base 3 and sub 2 give list 4.
    return &lists[m_trajectoryBase + n - 1];
}

void GameLua::addToTrajectory(float sub, float x, float y) {
    if (lang::Array<math::float2>* list = subTrajectory("addToTrajectory", m_trajectoryPoints, sub))
        list->add(math::float2(x, y));
}

void GameLua::addPuffToTrajectory(float sub, float x, float y) {
    if (lang::Array<math::float2>* list = subTrajectory("addPuffToTrajectory", m_trajectoryPuffs, sub))
        list->add(math::float2(x, y));
}

} // namespace gamecore
