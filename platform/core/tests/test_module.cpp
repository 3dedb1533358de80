// A small library loaded by the module tests, by name and by ordinal.
#include "platform/core/module.h"

namespace {
int AddTwo(int v) { return v + 2; }
int Triple(int v) { return v * 3; }
}  // namespace

VELMAR_EXPORT int TestModuleByName(int v) { return v + 100; }

VELMAR_ORDINAL_TABLE(VELMAR_ORDINAL(1, AddTwo), VELMAR_ORDINAL(7, Triple));
