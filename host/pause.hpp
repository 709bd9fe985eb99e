// A fixed count of empty steps, not a timed wait: the pause before the key prompt.
#pragma once

namespace sniplist {

void busy_pause(int rounds, int steps_per_round);

}  // namespace sniplist
