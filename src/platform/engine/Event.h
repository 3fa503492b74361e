#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of subscribers. Subscribe returns a token for Unsubscribe, since std::function can't be
// compared. A handler may subscribe or unsubscribe others (or itself) while the event is raised:
// changes take effect from the next Invoke.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Subscribe(Handler handler) {
        Token token = m_nextToken++;
        m_handlers.emplace_back(token, std::move(handler));
        return token;
    }

    void Unsubscribe(Token token) {
        std::erase_if(m_handlers, [token](const auto& entry) { return entry.first == token; });
    }

    void Clear() { m_handlers.clear(); }
    bool IsEmpty() const { return m_handlers.empty(); }
    size_t Count() const { return m_handlers.size(); }

    void Invoke(Args... args) const {
        auto snapshot = m_handlers;
        for (auto& [token, handler] : snapshot) {
            if (handler)
                handler(args...);
        }
    }

private:
    Token m_nextToken = 1;
    std::vector<std::pair<Token, Handler>> m_handlers;
};

}  // namespace engine
