#pragma once
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/SharedInstance.h"

namespace sky {

template <class T>
class Describe;
class Enemy;
class Text;

/// Counts the rival kites still in play: every frame, the shown Enemy markers of the scene. The level
/// manager declares the level won when the count reaches 0. A cut rival leaves the count when its
/// object is gone, one second after the cut; nothing counts down.
class EnemySpawnScript : public Component {
public:
    std::vector<Ref<Enemy>> enemies;  ///< the markers found by the last count
    int enemyCount = 0;
    Ref<Text> enemyCountText;  ///< shows enemyCount

    /// The shared instance: the one created last.
    static PublishedInstance<EnemySpawnScript> instance;

    static void describe(Describe<EnemySpawnScript>& d);

protected:
    void created() override;
    void firstRun() override;
    void update() override;

private:
    void findEnemies();
};

}  // namespace sky
