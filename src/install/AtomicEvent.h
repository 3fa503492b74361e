#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// An event whose subscriber list is replaced as a whole, with a compare-and-swap, on every
// subscribe and unsubscribe: any thread may change it while another raises it, and a raise sees
// one complete list. Handlers run on the raising thread.
//
// The list goes through the shared_ptr atomic free functions rather than
// std::atomic<std::shared_ptr>: libstdc++ 12's version of the latter unlocks with a relaxed store
// after a load, which is a data race by the memory model (and reported by ThreadSanitizer).
template <class... Args>
class AtomicEvent {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    AtomicEvent() : m_handlers(std::make_shared<const List>()) {}
    AtomicEvent(const AtomicEvent&) = delete;
    AtomicEvent& operator=(const AtomicEvent&) = delete;

    Token Subscribe(Handler handler) {
        const Token token = m_nextToken.fetch_add(1, std::memory_order_relaxed);
        Replace([&](List& list) { list.emplace_back(token, handler); });
        return token;
    }

    void Unsubscribe(Token token) {
        Replace([token](List& list) {
            std::erase_if(list, [token](const auto& entry) { return entry.first == token; });
        });
    }

    size_t Count() const { return std::atomic_load(&m_handlers)->size(); }

    void Invoke(Args... args) const {
        std::shared_ptr<const List> handlers = std::atomic_load(&m_handlers);
        for (const auto& [token, handler] : *handlers) {
            if (handler)
                handler(args...);
        }
    }

private:
    using List = std::vector<std::pair<Token, Handler>>;

    template <class Change>
    void Replace(Change change) {
        std::shared_ptr<const List> current = std::atomic_load(&m_handlers);
        std::shared_ptr<const List> next;
        do {
            auto copy = std::make_shared<List>(*current);
            change(*copy);
            next = std::move(copy);
        } while (!std::atomic_compare_exchange_weak(&m_handlers, &current, next));
    }

    std::shared_ptr<const List> m_handlers;  // only through the atomic free functions
    std::atomic<Token> m_nextToken{1};
};
