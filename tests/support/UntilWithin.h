#pragma once
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Driver.h"

namespace sky::test {

/// How long a wait across an asynchronous scene load may take in real time. The load reads its files on a worker
/// thread while frames go on, so the frames it takes depend on the machine: a few dozen on a quiet one, any number
/// on a loaded two-core one whose worker is off the core for a while. A minute is far beyond any such stall.
inline constexpr std::chrono::seconds kSceneLoadBound{60};

/// Sends the driver's `until` command `until` (its "limit" is set here) again and again, a few frames at a time,
/// until its condition holds or `bound` of real time has passed. Answers the driver's last reply: ok when the
/// condition held, else an error saying how long it waited and what was last seen. Any other error (a bad command,
/// an object destroyed, the game quit) answers at once. The condition is tested before every frame, as one `until`
/// does, so the wait stops on the same frame.
inline nlohmann::json untilWithin(app::Driver& driver, nlohmann::json until,
                                  std::chrono::steady_clock::duration bound = kSceneLoadBound) {
    constexpr int kFramesATry = 30;
    until["cmd"] = "until";
    until["limit"] = kFramesATry;
    const std::string ranOut = "until: not met within " + std::to_string(kFramesATry) + " frames";
    const auto start = std::chrono::steady_clock::now();
    for (long long frames = kFramesATry;; frames += kFramesATry) {
        nlohmann::json answer = nlohmann::json::parse(driver.handle(until.dump()));
        std::string error = answer.value("error", std::string());
        if (!error.starts_with(ranOut)) return answer;
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= bound) {
            answer["error"] = "until: not met within " +
                              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()) +
                              " s of real time (" + std::to_string(frames) + " frames)" + error.substr(ranOut.size());
            return answer;
        }
    }
}

}  // namespace sky::test
