// The slot table behind handles: a slot's generation changes when its object dies.
#include "engine/Handle.h"

namespace engine {
namespace {
// Never destroyed: objects may die during static teardown.
std::vector<uint32_t>& FreeSlots() {
  static auto* slots = new std::vector<uint32_t>;
  return *slots;
}
}  // namespace

std::vector<uint32_t>& Tracked::Generations() {
  static auto* generations = new std::vector<uint32_t>{0};  // slot 0 is never used
  return *generations;
}

Tracked::Tracked() {
  auto& g = Generations();
  auto& free = FreeSlots();
  if (!free.empty()) {
    key_.slot = free.back();
    free.pop_back();
  } else {
    key_.slot = static_cast<uint32_t>(g.size());
    g.push_back(0);
  }
  uint32_t next = g[key_.slot] + 1;
  if (next == 0) next = 1;  // wrapped: generation 0 means dead
  g[key_.slot] = next;
  key_.generation = next;
}

Tracked::~Tracked() {
  auto& g = Generations();
  g[key_.slot] += 1;
  if (g[key_.slot] == 0) g[key_.slot] = 1;
  FreeSlots().push_back(key_.slot);
}

}  // namespace engine
