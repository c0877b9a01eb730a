// A burst of logons: every caller connects at once and types its user-id
// and password as soon as it is asked; how many got on, how many were told
// the board is busy and how many were told to wait.
#pragma once

#include <string>

namespace loadgen {

struct BurstResult {
    int on = 0;          // reached the main menu
    int busy = 0;        // told "The board is busy" (or hung up on otherwise)
    int waited = 0;      // told their logon waits its turn
    double seconds = 0;  // from the first connect to the last answer
};

// Callers PREFIX001 to PREFIX<count>, each from a loopback address of its own.
BurstResult logon_burst(int port, const std::string& prefix, const std::string& password,
                        int count);

}  // namespace loadgen
