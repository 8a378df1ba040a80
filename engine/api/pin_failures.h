// Wrong-PIN throttling. The record {count, until (epoch ms; 0 = no wait)} is device-local: the engine's
// database `local` table under "lorva:pin-fails", never the document. From the third failure in a row
// each one makes the lock wait min(30 s × 2^(count − 3), 15 min). Unreadable content counts as none.
// Store thread only (it uses the engine's database; in memory when there is none).
#pragma once

#include <cstdint>

namespace lorva {
class Engine;
}

namespace lorva::api {

// Counts one wrong PIN; returns the seconds to wait now (0 for the first two).
int recordPinFailure(Engine& engine);
// A right PIN: forgets the failures.
void clearPinFailures(Engine& engine);
// The seconds still to wait: ceil((until − now) ÷ 1000), not below 0.
int pinWaitSeconds(Engine& engine);

// The wait after `count` failures in a row, in ms (0 below three).
std::int64_t pinWaitMs(int count);

}  // namespace lorva::api
