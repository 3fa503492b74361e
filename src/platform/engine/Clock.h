#pragma once

#include <chrono>

namespace engine {

// Where frame time comes from: real time in the app, a fixed step in headless runs and tests.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the previous tick (the first tick answers the time since construction).
    virtual double Tick() = 0;
    virtual bool IsFixedStep() const { return false; }
};

class RealClock final : public Clock {
public:
    double Tick() override {
        auto now = std::chrono::steady_clock::now();
        double delta = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        return delta;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

class FixedStepClock final : public Clock {
public:
    explicit FixedStepClock(double step) : m_step(step) {}
    double Tick() override { return m_step; }
    bool IsFixedStep() const override { return true; }
    double Step() const { return m_step; }
    void SetStep(double step) { m_step = step; }

private:
    double m_step;
};

}  // namespace engine
