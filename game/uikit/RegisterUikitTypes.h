#pragma once

namespace zorvik {

void RegisterUikitTypes();

} // namespace zorvik
