#pragma once
// A datagram link whose answers wait in a queue until received: the base of the in-memory links that
// tests put in front of a device model or of a set of units. Its receive sleeps out the time-out when
// nothing waits, as a socket would.
#include <chrono>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

#include "core/update/transfer.h"

namespace qx::test {

class QueuedLink : public update::DatagramLink {
public:
    bool receive(std::vector<std::uint8_t>& bytes, update::Endpoint& from,
                 std::chrono::milliseconds timeout) override {
        if (queue_.empty()) {
            std::this_thread::sleep_for(timeout);
            return false;
        }
        from = queue_.front().first;
        bytes = std::move(queue_.front().second);
        queue_.pop_front();
        return true;
    }

protected:
    // An answer from `from`, for a later receive.
    void deliver(const update::Endpoint& from, std::vector<std::uint8_t> bytes) {
        queue_.emplace_back(from, std::move(bytes));
    }

private:
    std::deque<std::pair<update::Endpoint, std::vector<std::uint8_t>>> queue_;
};

} // namespace qx::test
