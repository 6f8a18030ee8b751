// The local clock: the calendar date and time of day where the player is, which every
// once-a-day rule of the game reads. The system clock reads the machine's local time; the
// simulated clock starts at a set moment and advances with the world's unscaled time, so a
// paused game (time scale 0) still sees the day go by, and a script can set it to any moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/scene.h"

namespace vx {

struct LocalDateTime {
    int year = 2026, month = 6, day = 1;
    int hour = 12, minute = 0, second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

// "dd/MM/yyyy": two-digit day and month, four-digit year.
std::string formatDate(const LocalDateTime& at);
// "dd/MM/yyyy HH:mm:ss", 24-hour clock.
std::string formatDateTime(const LocalDateTime& at);
// "YYYY-MM-DD HH:MM:SS"; none unless it names a real moment of the calendar (years 1..9999).
std::optional<LocalDateTime> parseDateTime(std::string_view text);

class LocalClock : public Service {
public:
    virtual LocalDateTime now() const = 0;
    // Today as "dd/MM/yyyy", the text the daily rules compare.
    std::string today() const { return formatDate(now()); }
};

class SystemLocalClock final : public LocalClock {
public:
    LocalDateTime now() const override;
};

class SimulatedLocalClock final : public LocalClock {
public:
    // Starts at 2026-06-01 12:00:00 unless told otherwise.
    explicit SimulatedLocalClock(const World& world, LocalDateTime start = {});
    // From now on the clock reads `at`, and goes on advancing with unscaled time.
    void set(const LocalDateTime& at);
    LocalDateTime now() const override;

private:
    const World& world_;
    std::int64_t secondsAtSet_ = 0;  // the set moment, in seconds of the proleptic calendar
    double unscaledAtSet_ = 0;
};

}  // namespace vx
