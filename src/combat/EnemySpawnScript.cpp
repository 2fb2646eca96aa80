/*
 * Rebuilds the list of active Enemy markers on every update and derives the number and its text
 * from it, so a rival that is gone drops out by itself. The instance is published on creation.
 */
#include "combat/EnemySpawnScript.h"

#include <string>

#include "combat/Enemy.h"
#include "platform/data/Describe.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Text.h"

namespace sky {

PublishedInstance<EnemySpawnScript> EnemySpawnScript::instance;

void EnemySpawnScript::describe(Describe<EnemySpawnScript>& d) {
    d.field("enemies", &EnemySpawnScript::enemies)
        .field("enemyCount", &EnemySpawnScript::enemyCount)
        .field("enemyCountText", &EnemySpawnScript::enemyCountText);
}

void EnemySpawnScript::created() {
    instance.publish(this);
}

void EnemySpawnScript::findEnemies() {
    const std::vector<Enemy*> live = engine().findAllActive<Enemy>();
    enemies.assign(live.begin(), live.end());
}

// Fills only the list; enemyCount keeps its earlier value until the first update.
void EnemySpawnScript::firstRun() {
    findEnemies();
}

void EnemySpawnScript::update() {
    findEnemies();
    enemyCount = static_cast<int>(enemies.size());
    if (enemyCountText) enemyCountText->text = std::to_string(enemyCount);
}

SKY_COMPONENT(EnemySpawnScript);

}  // namespace sky
