#pragma once

namespace zorvik {

void RegisterObjectivesTypes();

} // namespace zorvik
