#pragma once

namespace zorvik {

void RegisterWeaponsTypes();

} // namespace zorvik
