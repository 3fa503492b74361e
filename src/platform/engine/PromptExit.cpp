#include "platform/engine/PromptExit.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<PromptExit::Clock::rep> s_deadline{
    PromptExit::Clock::time_point::max().time_since_epoch().count()};
std::atomic<bool> s_abandoned{false};
}  // namespace

void PromptExit::Begin(Clock::duration budget) {
    auto never = Clock::time_point::max().time_since_epoch().count();
    s_deadline.compare_exchange_strong(never, (Clock::now() + budget).time_since_epoch().count());
}

PromptExit::Clock::time_point PromptExit::Deadline() {
    return Clock::time_point(Clock::duration(s_deadline.load()));
}

void PromptExit::NoteAbandoned() {
    s_abandoned.store(true);
}

bool PromptExit::AnyAbandoned() {
    return s_abandoned.load();
}

void PromptExit::Reset() {
    s_deadline.store(Clock::time_point::max().time_since_epoch().count());
    s_abandoned.store(false);
}

}  // namespace engine
