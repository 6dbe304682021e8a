// The last step of every die: the rule that a second six in a pair never stands, and the fallback for bad values.
#include "rules/DieHistory.h"

namespace rules {

SettledDie DieHistory::Settle(int value, RandomSource& random) {
    SettledDie out;
    out.value = value;
    if (!hasFirst_) {
        first_ = value;
        hasFirst_ = true;
    } else {
        if (value == 6 && first_ == 6) {
            out.value = random.UniformInt(1, 4);
            out.secondSixReplaced = true;
        }
        hasFirst_ = false;
    }
    if (out.value < 1 || out.value > 6) {
        out.value = random.UniformInt(1, 6);
        out.invalidReplaced = true;
    }
    return out;
}

}  // namespace rules
