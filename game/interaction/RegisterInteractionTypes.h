#pragma once

namespace zorvik {

void RegisterInteractionTypes();

} // namespace zorvik
