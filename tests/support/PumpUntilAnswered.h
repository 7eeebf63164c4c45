#pragma once

#include <chrono>
#include <optional>
#include <thread>

namespace TestSupport {

// Pumps `services` until `answer` is in, for at most `bound` of real time (a backend with a worker
// answers in real time); the answer, empty when none came.
template <class Services, class T>
const std::optional<T>& PumpUntilAnswered(Services& services, const std::optional<T>& answer,
                                          std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        services.Pump();
        if (!answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answer;
}

} // namespace TestSupport
