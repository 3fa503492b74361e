#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace ads {

// An ad SDK's event. SDKs may raise it on a thread of their own while the app subscribes and
// unsubscribes on the main thread, so the subscriber list is guarded. Handlers run on the raising
// thread, outside the lock: a handler may subscribe or unsubscribe, effective from the next raise.
template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    SdkEvent() = default;
    SdkEvent(const SdkEvent&) = delete;
    SdkEvent& operator=(const SdkEvent&) = delete;

    Token Subscribe(Handler handler) {
        std::lock_guard lock(m_mutex);
        Token token = m_nextToken++;
        m_handlers.emplace_back(token, std::move(handler));
        return token;
    }

    void Unsubscribe(Token token) {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_handlers, [token](const auto& entry) { return entry.first == token; });
    }

    bool IsEmpty() const {
        std::lock_guard lock(m_mutex);
        return m_handlers.empty();
    }

    void Invoke(Args... args) const {
        std::vector<std::pair<Token, Handler>> snapshot;
        {
            std::lock_guard lock(m_mutex);
            snapshot = m_handlers;
        }
        for (auto& [token, handler] : snapshot) {
            if (handler)
                handler(args...);
        }
    }

private:
    mutable std::mutex m_mutex;
    Token m_nextToken = 1;
    std::vector<std::pair<Token, Handler>> m_handlers;
};

}  // namespace ads
