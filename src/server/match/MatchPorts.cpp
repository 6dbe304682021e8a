// The small concrete pieces of the ports: the system clock and outcome names.
#include "server/match/MatchPorts.h"

#include <chrono>

namespace server::match {

std::int64_t SystemClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string_view OutcomeName(MoneyOutcome outcome) {
  switch (outcome) {
    case MoneyOutcome::Written: return "written";
    case MoneyOutcome::Repeated: return "repeated";
    case MoneyOutcome::Short: return "short";
    case MoneyOutcome::Failed: return "failed";
  }
  return "failed";
}

}  // namespace server::match
