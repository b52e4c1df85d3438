#pragma once

#include "collection_state.h"

namespace Catalog {
// The eight built-in examples in their order; built once per process, so every call gives the
// same records with the same dates.
const QList<Picture>& examples();
} // namespace Catalog
