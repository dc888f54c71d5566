#pragma once
// Kills a process at random points of a loop: a child made by fork runs setup once, then
// step over and over, until the parent sends SIGKILL after a random delay. The tests then
// check what the killed run left on disk. The child never returns into the test program.
#include <chrono>
#include <functional>
#include <random>

class KillRounds {
public:
    explicit KillRounds(unsigned seed) : random_(seed) {}

    // Runs a child for a while to learn how long one step takes, so that later kills fall
    // anywhere in a step. False when the child failed.
    bool Calibrate(const std::function<bool()>& setup, const std::function<void()>& step);
    // One round: the child is killed after a random delay of up to two steps. True when it
    // was killed (and did not fail or end by itself first).
    bool Round(const std::function<bool()>& setup, const std::function<void()>& step);

private:
    // Answers the number of steps the child finished before the kill, or -1.
    long Run(const std::function<bool()>& setup, const std::function<void()>& step,
             std::chrono::microseconds delay);

    std::mt19937 random_;
    std::chrono::microseconds stepTime_{1000};
};
