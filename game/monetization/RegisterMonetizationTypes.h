#pragma once

namespace zorvik {

void RegisterMonetizationTypes();

} // namespace zorvik
