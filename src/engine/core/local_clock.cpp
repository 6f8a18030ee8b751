#include "engine/core/local_clock.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include <spdlog/fmt/fmt.h>

namespace vx {
namespace {

using namespace std::chrono;

std::int64_t toSeconds(const LocalDateTime& at) {
    sys_days day{year{at.year} / month{static_cast<unsigned>(at.month)} / std::chrono::day{static_cast<unsigned>(at.day)}};
    return day.time_since_epoch().count() * 86400LL + at.hour * 3600LL + at.minute * 60LL + at.second;
}

LocalDateTime fromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t inDay = seconds - days * 86400;
    year_month_day date{sys_days{std::chrono::days{days}}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(inDay / 3600),
            static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60)};
}

// Reads exactly `digits` decimal digits at text[at].
std::optional<int> number(std::string_view text, std::size_t at, std::size_t digits) {
    if (at + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::string formatDate(const LocalDateTime& at) { return fmt::format("{:02}/{:02}/{:04}", at.day, at.month, at.year); }

std::string formatDateTime(const LocalDateTime& at) {
    return fmt::format("{} {:02}:{:02}:{:02}", formatDate(at), at.hour, at.minute, at.second);
}

std::optional<LocalDateTime> parseDateTime(std::string_view text) {
    // YYYY-MM-DD HH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto y = number(text, 0, 4), mo = number(text, 5, 2), d = number(text, 8, 2);
    auto h = number(text, 11, 2), mi = number(text, 14, 2), s = number(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s || *y < 1 || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
    year_month_day date{year{*y} / month{static_cast<unsigned>(*mo)} / day{static_cast<unsigned>(*d)}};
    if (!date.ok()) return std::nullopt;
    return LocalDateTime{*y, *mo, *d, *h, *mi, *s};
}

LocalDateTime SystemLocalClock::now() const {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
            std::min(local.tm_sec, 59)};  // a leap second reads as the second before it
}

SimulatedLocalClock::SimulatedLocalClock(const World& world, LocalDateTime start) : world_(world) { set(start); }

void SimulatedLocalClock::set(const LocalDateTime& at) {
    secondsAtSet_ = toSeconds(at);
    unscaledAtSet_ = world_.unscaledTime();
}

LocalDateTime SimulatedLocalClock::now() const {
    // Whole seconds passed since the set, with the same slack the world gives its due times.
    auto passed = static_cast<std::int64_t>(std::floor(world_.unscaledTime() - unscaledAtSet_ + 1e-9));
    return fromSeconds(secondsAtSet_ + passed);
}

}  // namespace vx
