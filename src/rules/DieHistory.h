// The last step of every die: the rule that a second six in a pair never stands, and the fallback for bad values.
#pragma once

#include "rules/RandomSource.h"

namespace rules {

struct SettledDie {
    int value = 1;                  // 1..6
    bool secondSixReplaced = false; // the pair rule turned a second six into 1..4
    bool invalidReplaced = false;   // the given value was outside 1..6 and was redrawn
};

// Values settled on one die, taken in pairs: the first and second, the third and fourth, and so
// on. When both values of a pair are six, the second becomes a uniform 1..4; so a six in the
// first half of a pair followed by one in the second never stands, while a six ending one pair
// and a six opening the next both do. Applies whatever the source of the value (fair, planned or
// the server's). A value outside 1..6 enters the pair as it is and is then redrawn uniformly.
// One history per die, kept for the whole match.
class DieHistory {
public:
    SettledDie Settle(int value, RandomSource& random);
    // Values held (0 or 1): whether the next value completes a pair.
    int Pending() const { return hasFirst_ ? 1 : 0; }

private:
    int first_ = 0;
    bool hasFirst_ = false;
};

}  // namespace rules
