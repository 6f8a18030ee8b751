// The recording's file: varints for whole numbers, the bytes of floats where a value is not whole.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/compat.h"
#include "engine/os/files.h"
#include "engine/replay/replay.h"

namespace vx {
namespace {

constexpr std::string_view kMagic = "VXREPLAY";
// readRecording() hands this limit, 16 MiB, to the file reader.
constexpr std::size_t kLargestFile = 16u << 20;
constexpr std::size_t kLongestText = 1u << 20;

// These numbers are stored in the file, from StepTicks as 1 to RunEnd as 13. A new tag belongs at
// the end: one put in between would renumber those after it, and existing files would be read as
// other events.
enum class Tag : std::uint8_t {
    StepTicks = 1, StepRaw, KeyPress, Pointer, AppPause, AppFocus, LastControl, ScreenChange, AdStates, AdEvent,
    Check, RunStart, RunEnd
};

// Each byte is mixed in before the multiplication, so the order of bytes counts as well as their
// values. Another starting hash gives another result for the same bytes, which outcomeCheck()
// uses.
std::uint32_t fnv1a(std::string_view bytes, std::uint32_t hash = 2166136261u) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 16777619u;
    return hash;
}

class Writer {
public:
    void byte(std::uint8_t b) { out_.push_back(char(b)); }
    // Seven bits a byte, lowest first, with the top bit set on all but the last. 300 becomes AC
    // 02: the low seven bits 2C with 80 added, then the remaining 2.
    void varint(std::uint64_t v) {
        while (v >= 0x80) {
            byte(std::uint8_t(v | 0x80));
            v >>= 7;
        }
        byte(std::uint8_t(v));
    }
    // Zigzag: the sign moves to the lowest bit, so small negative numbers stay short. 0, -1, 1, -2
    // become 0, 1, 2, 3. Cast straight to unsigned, -1 would take ten bytes.
    void signedInt(std::int64_t v) { varint((std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63)); }
    // Shifts put the lowest byte first whatever the machine's own byte order, so files move
    // between platforms.
    void fixed32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(std::uint8_t(v >> (8 * i)));
    }
    void fixed64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) byte(std::uint8_t(v >> (8 * i)));
    }
    void real(float v) { fixed32(bitCast<std::uint32_t>(v)); }
    void real(double v) { fixed64(bitCast<std::uint64_t>(v)); }
    void text(std::string_view s) {
        varint(s.size());
        out_.append(s);
    }
    std::string& bytes() { return out_; }

private:
    std::string out_;
};

class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    std::uint8_t byte() {
        if (at_ >= in_.size()) throw ReplayError("it is damaged: it ends too early");
        return std::uint8_t(in_[at_++]);
    }
    // A 64-bit number needs at most ten bytes. If the tenth still says that more follow, the
    // number is refused.
    std::uint64_t varint() {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = byte();
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        throw ReplayError("it is damaged: a number runs on");
    }
    // Undoes the zigzag: 5 halves to 2, its low bit makes the mask -1, and 2 ^ -1 is -3.
    std::int64_t signedInt() {
        std::uint64_t v = varint();
        return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
    }
    // The range is checked on the 64-bit value, before the cast could cut it down. Both limits
    // must themselves fit an int.
    int whole(std::int64_t low, std::int64_t high, const char* what) {
        std::int64_t v = signedInt();
        if (v < low || v > high) throw ReplayError(std::string("it is damaged: ") + what + " out of range");
        return int(v);
    }
    std::uint32_t fixed32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
        return v;
    }
    std::uint64_t fixed64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(byte()) << (8 * i);
        return v;
    }
    // NaN and infinity are stopped here, for the game's sake and because NaN compares false with
    // everything and would slip through later range tests.
    float real32() { return finite(bitCast<float>(fixed32())); }
    double real64() { return finite(bitCast<double>(fixed64())); }
    std::string text() {
        std::uint64_t n = varint();
        // Written as a subtraction because at_ + n could wrap round for a huge n. at_ never passes
        // the end, so the difference cannot go below zero.
        if (n > kLongestText || n > in_.size() - at_) throw ReplayError("it is damaged: a text runs past its end");
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    std::size_t at() const { return at_; }
    bool done() const { return at_ == in_.size(); }

private:
    template <class T>
    static T finite(T v) {
        if (!std::isfinite(v)) throw ReplayError("it is damaged: a number is not finite");
        return v;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

// Below 2^24 a float holds each whole number exactly, so the trip through an integer and back
// loses nothing. NaN fails the first test and infinity the second.
bool whole(float v) { return v == std::floor(v) && std::abs(v) < float(1 << 24); }

// The fields depend on the format, and readScreen() must keep the same condition: a format 2
// screen lacks the last float, and reading it anyway would shift all that follows.
void writeScreen(Writer& w, const ScreenSize& s, int format) {
    w.varint(std::uint64_t(s.width));
    w.varint(std::uint64_t(s.height));
    for (int i = 0; i < 4; ++i) w.real(s.safeArea[i]);
    if (format >= 3) w.real(s.pixelsPerPoint);
}

ScreenSize readScreen(Reader& r, int format) {
    ScreenSize s;
    // Capped while still 64 bits wide, so that a huge number cannot turn negative in the cast to
    // int.
    s.width = int(std::min<std::uint64_t>(r.varint(), 1u << 16));
    s.height = int(std::min<std::uint64_t>(r.varint(), 1u << 16));
    for (int i = 0; i < 4; ++i) s.safeArea[i] = r.real32();
    // Format 2 files leave the field at its default of 1.
    if (format >= 3) s.pixelsPerPoint = std::clamp(r.real32(), 0.25f, 8.0f);
    return s;
}

void writePointer(Writer& w, const PointerEvent& e) {
    bool integral = whole(e.position.x) && whole(e.position.y);
    // The kind takes the low three bits and 8 marks a whole position, so one byte holds both. The
    // position (120, 45) then takes three bytes instead of the eight of two floats.
    w.byte(std::uint8_t(int(e.kind) | (integral ? 8 : 0)));
    w.signedInt(e.finger);
    if (integral) {
        w.signedInt(std::int64_t(e.position.x));
        w.signedInt(std::int64_t(e.position.y));
    } else {
        w.real(e.position.x);
        w.real(e.position.y);
    }
    if (e.kind == PointerEvent::Kind::Wheel) w.real(e.wheel);
}

PointerEvent readPointer(Reader& r) {
    std::uint8_t head = r.byte();
    // Wheel has to stay the last kind, and kinds have to stay below 8, or they would run into the
    // flag bit.
    if ((head & 7) > int(PointerEvent::Kind::Wheel)) throw ReplayError("it is damaged: an unknown pointer event");
    PointerEvent e{PointerEvent::Kind(head & 7), {}};
    e.finger = r.whole(INT32_MIN, INT32_MAX, "a finger");
    if (head & 8) {
        e.position.x = float(r.whole(-(1 << 24), 1 << 24, "a position"));
        e.position.y = float(r.whole(-(1 << 24), 1 << 24, "a position"));
    } else {
        e.position.x = r.real32();
        e.position.y = r.real32();
    }
    if (e.kind == PointerEvent::Kind::Wheel) e.wheel = r.real32();
    return e;
}

// 3 stands for no kind, and readEvent() turns it back into an empty optional. An AdKind with the
// value 3 would be read back as none.
std::uint8_t adKindByte(std::optional<AdKind> kind) { return kind ? std::uint8_t(*kind) : 3; }

class EventWriter {
public:
    EventWriter(Writer& w, double tick, int format) : w_(w), tick_(tick), format_(format) {}
    void operator()(const replay::Step& e) {
        double ticks = std::round(e.seconds / tick_);
        // The short form is used only if the reader's own product, ticks * tick, gives back
        // exactly the same double; a step off by the last bit could make the replay drift. With a
        // tick of 1/60, a step of 1/60 is stored as 1. A step of 0.0171 also rounds to 1 but
        // differs from 1/60, so its eight bytes are kept.
        if (ticks >= 0 && ticks < 1e6 && ticks * tick_ == e.seconds) {
            tag(Tag::StepTicks);
            w_.varint(std::uint64_t(ticks));
        } else {
            tag(Tag::StepRaw);
            w_.real(e.seconds);
        }
    }
    void operator()(const replay::KeyPress& e) {
        tag(Tag::KeyPress);
        w_.byte(std::uint8_t(e.key));
    }
    void operator()(const replay::Pointer& e) {
        tag(Tag::Pointer);
        writePointer(w_, e.event);
    }
    void operator()(const replay::AppPause& e) {
        tag(Tag::AppPause);
        w_.byte(e.paused);
    }
    void operator()(const replay::AppFocus& e) {
        tag(Tag::AppFocus);
        w_.byte(e.focused);
    }
    void operator()(const replay::LastControl& e) {
        tag(Tag::LastControl);
        w_.byte(std::uint8_t(e.control));
    }
    void operator()(const replay::ScreenChange& e) {
        tag(Tag::ScreenChange);
        writeScreen(w_, e.screen, format_);
    }
    void operator()(const replay::AdStatesSeen& e) {
        tag(Tag::AdStates);
        for (AdState s : e.states) w_.byte(std::uint8_t(s));
    }
    void operator()(const replay::AdEventSeen& e) {
        tag(Tag::AdEvent);
        w_.byte(adKindByte(e.kind));
        w_.byte(std::uint8_t(e.code));
    }
    void operator()(const replay::Check& e) {
        tag(Tag::Check);
        w_.byte(std::uint8_t(e.hash));
        w_.byte(std::uint8_t(e.hash >> 8));
    }
    void operator()(const replay::RunStart&) { tag(Tag::RunStart); }
    void operator()(const replay::RunEnd& e) {
        tag(Tag::RunEnd);
        w_.signedInt(e.score);
    }

private:
    void tag(Tag t) { w_.byte(std::uint8_t(t)); }
    Writer& w_;
    double tick_;
    int format_;
};

// Takes the enum's values to run from 0 to last without gaps. The callers name the last
// enumerator, so one added after it is refused until they are changed too.
template <class E>
E checkedEnum(std::uint8_t v, int last, const char* what) {
    if (v > last) throw ReplayError(std::string("it is damaged: an unknown ") + what);
    return E(v);
}

// Events carry no length, so each case must read exactly the bytes that EventWriter wrote for its
// tag; one too many or too few would garble the rest of the file. A tag that matches no case falls
// through to the throw at the end.
replay::Event readEvent(Reader& r, Tag tag, double tick, int format) {
    using namespace replay;
    switch (tag) {
    case Tag::StepTicks: return Step{double(std::min<std::uint64_t>(r.varint(), 1000000)) * tick};
    case Tag::StepRaw: return Step{r.real64()};
    case Tag::KeyPress: return KeyPress{checkedEnum<Key>(r.byte(), int(Key::Enter), "key")};
    case Tag::Pointer: return Pointer{readPointer(r)};
    case Tag::AppPause: return AppPause{r.byte() != 0};
    case Tag::AppFocus: return AppFocus{r.byte() != 0};
    case Tag::LastControl: return LastControl{checkedEnum<Control>(r.byte(), int(Control::Pad), "control")};
    case Tag::ScreenChange: return ScreenChange{readScreen(r, format)};
    case Tag::AdStates: {
        AdStates states;
        for (AdState& s : states) s = checkedEnum<AdState>(r.byte(), int(AdState::Shown), "advert state");
        return AdStatesSeen{states};
    }
    case Tag::AdEvent: {
        std::uint8_t kind = r.byte();
        if (kind > 3) throw ReplayError("it is damaged: an unknown advert");
        AdEventCode code = checkedEnum<AdEventCode>(r.byte(), int(AdEventCode::Closed), "advert event");
        return AdEventSeen{kind == 3 ? std::nullopt : std::optional(AdKind(kind)), code};
    }
    case Tag::Check: {
        // The low byte is read in a statement of its own: with two byte() calls in one expression
        // joined by |, the compiler could make either one first.
        std::uint16_t low = r.byte();
        return Check{std::uint16_t(low | (r.byte() << 8))};
    }
    case Tag::RunStart: return RunStart{};
    case Tag::RunEnd: return RunEnd{r.whole(INT32_MIN, INT32_MAX, "a score")};
    }
    throw ReplayError("it is damaged: an unknown event");
}

void writeOutcome(Writer& w, const ReplayOutcome& o) {
    w.signedInt(o.score);
    w.signedInt(o.gems);
    w.signedInt(o.deaths);
}

ReplayOutcome readOutcome(Reader& r) {
    ReplayOutcome o;
    o.score = r.whole(INT32_MIN, INT32_MAX, "the score");
    o.gems = r.whole(INT32_MIN, INT32_MAX, "the gems");
    o.deaths = r.whole(INT32_MIN, INT32_MAX, "the deaths");
    return o;
}

// The common part of stateCheck() and outcomeCheck(). Any change to these bytes alters both, and
// recordings already made would then seem to drift.
std::string mixed(long frame, std::uint64_t random, const ReplayOutcome& o) {
    Writer w;
    w.signedInt(frame);
    w.fixed64(random);
    writeOutcome(w, o);
    return w.bytes();
}

}  // namespace

// Gives zeros while the game has not registered its source or has not set read.
ReplayOutcome outcomeOf(World& world) {
    auto* source = world.find<ReplayOutcomeSource>();
    return source && source->read ? source->read() : ReplayOutcome{};
}

std::uint16_t stateCheck(World& world, long frame) {
    auto* source = world.find<ReplayOutcomeSource>();
    Writer w;
    w.bytes() = mixed(frame, world.random().state(), outcomeOf(world));
    // The object count and fingerprint are added so that a drift can show before the score, gems
    // or deaths differ.
    w.varint(world.objectCount());
    w.fixed64(source && source->fingerprint ? source->fingerprint() : 0);
    std::uint32_t h = fnv1a(w.bytes());
    // Folds the upper half onto the lower so that all 32 bits count: 12345678 in hex gives 5678 ^
    // 1234 = 444C.
    return std::uint16_t(h ^ (h >> 16));
}

std::uint32_t outcomeCheck(long frames, std::uint64_t random, const ReplayOutcome& outcome) {
    // The altered starting hash keeps this value apart from a plain fnv1a() of the same bytes.
    return fnv1a(mixed(frames, random, outcome), 0x811c9dc5u ^ 0x5eed);
}

std::optional<std::pair<long, std::optional<long>>> Recording::lastRun() const {
    std::optional<std::pair<long, std::optional<long>>> run;
    for (const TimedEvent& e : events) {
        // A new start replaces the whole pair and so clears the earlier end. Start 100, end 900,
        // start 1000 gives 1000 with no end.
        if (std::holds_alternative<replay::RunStart>(e.event)) run.emplace(e.frame, std::nullopt);
        if (std::holds_alternative<replay::RunEnd>(e.event) && run) run->second = e.frame;
    }
    return run;
}

// Looks at the RunEnd marks alone: while a later run is still going, the score is that of the last
// run that ended.
std::optional<int> Recording::lastRunScore() const {
    std::optional<int> score;
    for (const TimedEvent& e : events)
        if (auto* end = std::get_if<replay::RunEnd>(&e.event)) score = end->score;
    return score;
}

// There are no field names or offsets in the file, so the order of writes here is the format, and
// decodeRecording() must read in the same order. Any change to it needs a new format number.
std::string encodeRecording(const Recording& rec) {
    Writer w;
    w.bytes().append(kMagic);
    w.varint(std::uint64_t(rec.format));
    w.text(rec.build);
    w.fixed64(rec.seed);
    w.byte(rec.autoplay);
    const LocalDateTime& t = rec.launchedAt;
    for (int part : {t.year, t.month, t.day, t.hour, t.minute, t.second}) w.varint(std::uint64_t(part));
    writeScreen(w, rec.screen, rec.format);
    w.real(rec.tick);
    w.varint(rec.prefs.size());
    for (const auto& [key, value] : rec.prefs) {
        w.text(key);
        if (const int* i = std::get_if<int>(&value)) {
            // The byte tells the reader the type of the value: 0 for a whole number, otherwise
            // text.
            w.byte(0);
            w.signedInt(*i);
        } else {
            w.byte(1);
            w.text(std::get<std::string>(value));
        }
    }
    w.varint(rec.events.size());
    EventWriter events(w, rec.tick, rec.format);
    long last = 0;
    for (const TimedEvent& e : rec.events) {
        // Only the distance from the event before is stored: frames 100, 100, 160 become 100, 0,
        // 60. Events must therefore be in frame order, as a step back would wrap to a huge number,
        // which the reader refuses.
        w.varint(std::uint64_t(e.frame - last));
        last = e.frame;
        std::visit(events, e.event);
    }
    w.varint(std::uint64_t(rec.frames));
    writeOutcome(w, rec.outcome);
    w.fixed32(rec.outcomeCheck);
    // The sum is taken before its own four bytes are appended, and covers everything from the
    // magic on.
    w.fixed32(fnv1a(w.bytes()));
    return std::move(w.bytes());
}

Recording decodeRecording(std::string_view bytes) {
    // For input shorter than the magic, substr() returns what there is, so the comparison fails
    // without reading past the end.
    if (bytes.substr(0, kMagic.size()) != kMagic) throw ReplayError("it is not a Velorix replay");
    if (bytes.size() < kMagic.size() + 4) throw ReplayError("it is damaged: it ends too early");
    std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader sum(bytes.substr(body.size()));
    // The result is kept and judged only after the format, so a file in another format is refused
    // for that reason, whatever its last four bytes hold.
    bool intact = sum.fixed32() == fnv1a(body);
    Recording rec;
    Reader head(body.substr(kMagic.size()));
    rec.format = int(std::min<std::uint64_t>(head.varint(), 1u << 20));
    if (rec.format < kOldestReplayFormat || rec.format > kReplayFormat) {
        std::string by;
        // Another format need not have its version text in this place. If reading it fails, by
        // stays empty and the message goes without it.
        try {
            by = " by Velorix " + head.text();
        } catch (const ReplayError&) {
        }
        throw ReplayFromAnotherVersion("it was recorded" + by + " in replay format " + std::to_string(rec.format) +
                          ", and this Velorix plays formats " + std::to_string(kOldestReplayFormat) + " to " +
                          std::to_string(kReplayFormat) + " only");
    }
    if (!intact) throw ReplayError("it is damaged: its checksum does not match");
    rec.build = head.text();
    rec.seed = head.fixed64();
    rec.autoplay = head.byte() != 0;
    LocalDateTime& t = rec.launchedAt;
    // The caps only keep the numbers within an int; they do not check that the date exists.
    t.year = int(std::min<std::uint64_t>(head.varint(), 9999));
    for (int* part : {&t.month, &t.day, &t.hour, &t.minute, &t.second}) *part = int(std::min<std::uint64_t>(head.varint(), 99));
    rec.screen = readScreen(head, rec.format);
    rec.tick = head.real64();
    // The tick multiplies the count in each StepTicks event below, so it has to be known, and
    // above zero, before the events are read.
    if (!(rec.tick > 0 && rec.tick <= 1)) throw ReplayError("it is damaged: its tick is out of range");
    std::uint64_t prefs = head.varint();
    // No space is reserved from the stored count. A false one makes the loop run out of bytes, and
    // Reader throws.
    for (std::uint64_t i = 0; i < prefs; ++i) {
        std::string key = head.text();
        if (head.byte() == 0)
            rec.prefs.emplace_back(std::move(key), head.whole(INT32_MIN, INT32_MAX, "a saved number"));
        else
            rec.prefs.emplace_back(std::move(key), head.text());
    }
    std::uint64_t count = head.varint();
    long frame = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t delta = head.varint();
        // Several events may share a frame, so a distance of 0 is fine; the cap holds each one to
        // 2^30.
        if (delta > (1u << 30)) throw ReplayError("it is damaged: a frame out of range");
        frame += long(delta);
        Tag tag = Tag(head.byte());
        rec.events.push_back({frame, readEvent(head, tag, rec.tick, rec.format)});
    }
    // With 300 frames played, an event at frame 301 is accepted and one at 302 is refused.
    std::uint64_t frames = head.varint();
    // Events of the frame after the last can be there: the application left between frames.
    if (frames > (1u << 30) || long(frames) + 1 < frame) throw ReplayError("it is damaged: its frame count is wrong");
    rec.frames = long(frames);
    rec.outcome = readOutcome(head);
    rec.outcomeCheck = head.fixed32();
    // Bytes left over mean that reader and writer disagree on the layout, even if the checksum
    // matched.
    if (!head.done()) throw ReplayError("it is damaged: there is more after its end");
    return rec;
}

Recording readRecording(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw ReplayError(file.string() + ": there is no such file");
    auto bytes = readSmallFile(file, kLargestFile);
    if (!bytes) throw ReplayError(file.string() + ": it cannot be read, or is larger than a replay can be");
    try {
        return decodeRecording(*bytes);
    } catch (const ReplayError& e) {
        // Puts the path before the reason, since decodeRecording() sees only bytes and cannot name
        // the file.
        throw ReplayError(file.string() + ": " + e.what());
    }
}

}  // namespace vx
