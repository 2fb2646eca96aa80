#pragma once
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/data/DataError.h"

namespace sky {

class SceneObject;

/// Where a value is being read from: the file, the JSON path inside it, and how paths of objects are
/// resolved (from the scene root while a scene loads, from the world root for the automation driver).
/// Every problem found while reading goes through fail(), which throws the one DataError.
class ReadContext {
public:
    using ObjectFinder = std::function<SceneObject*(std::string_view path)>;
    /// One step of a JSON path: a member name or an array index.
    using PathStep = std::variant<std::string, std::size_t>;

    explicit ReadContext(std::string file, ObjectFinder finder = {})
        : file_(std::move(file)), finder_(std::move(finder)) {}

    const std::string& file() const { return file_; }
    /// The JSON pointer of the value being read, e.g. "/objects/12/components/0/moveSpeed".
    std::string pointer() const;

    /// Steps into a member or element for as long as the guard lives.
    class Step {
    public:
        Step(ReadContext& ctx, std::string_view key) : ctx_(ctx) {
            ctx_.path_.emplace_back(std::in_place_index<0>, key);
        }
        Step(ReadContext& ctx, std::size_t index) : ctx_(ctx) { ctx_.path_.emplace_back(index); }
        ~Step() { ctx_.path_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        ReadContext& ctx_;
    };
    Step at(std::string_view key) { return Step(*this, key); }
    Step at(std::size_t index) { return Step(*this, index); }
    /// The steps taken so far, to come back to the same place later (values applied after a tree is built).
    const std::vector<PathStep>& steps() const { return path_; }
    void setSteps(std::vector<PathStep> steps) { path_ = std::move(steps); }

    /// Throws a DataError naming the file, the current JSON path and the problem.
    [[noreturn]] void fail(const std::string& problem) const;
    /// "expected <what>, got <the value>".
    [[noreturn]] void expected(std::string_view what, const nlohmann::json& got) const;

    /// The object at a path, or nullptr. Fails when this context cannot resolve paths at all.
    SceneObject* findObject(std::string_view path) const;
    bool canResolve() const { return static_cast<bool>(finder_); }

    /// A short rendering of a value for messages: "fast" in quotes, 12, true, null, an array, an object.
    static std::string show(const nlohmann::json& value);

private:
    std::string file_;
    ObjectFinder finder_;
    std::vector<PathStep> path_;
};

}  // namespace sky
