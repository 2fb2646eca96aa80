#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive/DriveArgs.h"

namespace sky {
class Engine;
class Component;
}  // namespace sky

namespace sky::drive {

/// An answer's members, in the order a command writes them.
using Json = nlohmann::ordered_json;

/// What a command of the automation driver can reach of the run it belongs to.
class DriveSession {
public:
    virtual ~DriveSession() = default;
    virtual Engine& engine() = 0;
    /// Runs up to n frames of the fixed frame time, fewer when the game quits; returns how many ran.
    virtual long long step(long long n) = 0;
    /// The game asked to close (its exit button) or its window was closed: time no longer moves.
    virtual bool gameQuit() const = 0;
    /// The fixed real time of one frame, seconds.
    virtual double frameSeconds() const = 0;
    /// A GL context draws the frames, so pictures can be taken.
    virtual bool canScreenshot() const = 0;
    /// The scene name the app was started with (for a scene built in code, which no scene manager knows).
    virtual const std::string& startScene() const = 0;
    /// Ends the run after this command's answer.
    virtual void requestQuit() = 0;
};

/// Carries out one command and returns the answer's members (without "ok"); throws DriveError to refuse.
using DriveHandler = std::function<Json(DriveSession&, const nlohmann::json& cmd)>;
/// Reads, for `get`, a value that a component's class describes no field for (an animator's parameters); nullopt
/// when it has none of that name.
using FieldReader = std::function<std::optional<Json>(const Component&, std::string_view field)>;

/// Every command the driver knows, by name. Each part of the platform adds the commands of what it drives from its
/// own file (SKY_DRIVE_COMMAND), so the driver itself stays a line protocol that knows none of them.
class DriveCommands {
public:
    static DriveCommands& get();

    /// Adds a command; a second command of the same name is refused with a log line.
    bool add(std::string name, DriveHandler handler);
    /// Adds a reader that `get` asks, in the order added, before it gives up on a field.
    bool addFieldReader(FieldReader reader);

    const DriveHandler* find(std::string_view name) const;
    /// Known command names in alphabetical order, for the refusal of an unknown one.
    std::vector<std::string> names() const;
    std::optional<Json> readExtraField(const Component& c, std::string_view field) const;

private:
    std::map<std::string, DriveHandler, std::less<>> commands_;
    std::vector<FieldReader> readers_;
};

}  // namespace sky::drive

#define SKY_DRIVE_CONCAT2(a, b) a##b
#define SKY_DRIVE_CONCAT(a, b) SKY_DRIVE_CONCAT2(a, b)
/// Registers a driver command from the file of what it drives: SKY_DRIVE_COMMAND("axis", cmdAxis);
#define SKY_DRIVE_COMMAND(name, handler)                                                   \
    [[maybe_unused]] static const bool SKY_DRIVE_CONCAT(skyDriveCommandAdded_, __LINE__) = \
        ::sky::drive::DriveCommands::get().add(name, handler)
/// Registers a reader of extra `get` fields: SKY_DRIVE_FIELD_READER(animatorParameter);
#define SKY_DRIVE_FIELD_READER(reader)                                                    \
    [[maybe_unused]] static const bool SKY_DRIVE_CONCAT(skyDriveReaderAdded_, __LINE__) = \
        ::sky::drive::DriveCommands::get().addFieldReader(reader)
