#pragma once

namespace zorvik {

void RegisterGameplayTypes();

} // namespace zorvik
