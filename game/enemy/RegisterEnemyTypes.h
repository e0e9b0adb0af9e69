#pragma once

namespace zorvik {

void RegisterEnemyTypes();

} // namespace zorvik
