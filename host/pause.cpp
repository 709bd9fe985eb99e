#include "host/pause.hpp"

namespace sniplist {

void busy_pause(int rounds, int steps_per_round) {
  // volatile: the compiler must not fold the countdown away.
  volatile int counter = 0;
  for (int round = 0; round < rounds; ++round) {
    for (int step = 0; step < steps_per_round; ++step) {
      counter = counter + 1;
    }
  }
}

}  // namespace sniplist
