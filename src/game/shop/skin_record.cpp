// The shop's saved record: read in one pass with nlohmann's event parser, so neither many members
// nor deep nesting costs more than the text's length, and written member by member. A member's
// value is a lock state when it is a whole number, and only 1 unlocks; values that fit an int
// are kept as read, so a rewrite leaves them as they were.
#include <climits>
#include <unordered_map>

#include "game/shop/shop_screen_manager.h"

namespace vx::game {
namespace {

using Status = ShopScreenManager::BallSkinStatus;
using Json = nlohmann::json;

// Events of the parser for a record: members of the outermost object are collected, and nested
// values are skipped by counting their depth. A text that is not an object stops the parse.
class RecordReader final : public nlohmann::json_sax<Json> {
public:
    std::vector<std::pair<std::string, Status>> members;
    std::string unreadable;  // why the text is no record at all
    std::string memberError; // the first member that holds no lock state

    bool start_object(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return outermost() && open(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1) key_ = std::move(name);
        return true;
    }
    bool number_integer(number_integer_t value) override {
        return member(value >= INT_MIN && value <= INT_MAX ? static_cast<Status>(value) : Status::Lock);
    }
    bool number_unsigned(number_unsigned_t value) override {
        return member(value <= INT_MAX ? static_cast<Status>(value) : Status::Lock);
    }
    bool number_float(number_float_t, const string_t&) override { return notAState(); }
    bool string(string_t&) override { return notAState(); }
    bool boolean(bool) override { return notAState(); }
    bool null() override { return notAState(); }
    bool binary(binary_t&) override { return notAState(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        unreadable = "not JSON";
        return false;
    }

private:
    int depth_ = 0;
    std::string key_;
    std::unordered_map<std::string, std::size_t> index_;

    // False, ending the parse, for a value that stands where the record's object should.
    bool outermost() {
        if (depth_ > 0) return true;
        unreadable = "not a JSON object";
        return false;
    }
    bool open() {
        if (depth_ == 1 && memberError.empty()) memberError = "skin '" + key_ + "' is nested deeper than a record";
        ++depth_;
        return true;
    }
    bool close() {
        --depth_;
        return true;
    }
    bool notAState() {
        if (depth_ == 1 && memberError.empty()) memberError = "skin '" + key_ + "' has no whole-number state";
        return outermost();
    }
    // The value is a whole number; a lock state when it is a member's value (depth 1).
    bool member(Status status) {
        if (depth_ != 1) return outermost();
        auto [it, added] = index_.try_emplace(key_, members.size());
        if (added)
            members.emplace_back(key_, status);
        else
            members[it->second].second = status;
        return true;
    }
};

}  // namespace

ShopScreenManager::Record ShopScreenManager::readRecord(std::string_view text) {
    if (text.size() > kMaxRecordBytes)
        return {{}, "larger than " + std::to_string(kMaxRecordBytes / 1024) + " KiB"};
    RecordReader reader;
    Json::sax_parse(text, &reader);
    if (!reader.unreadable.empty()) return {{}, reader.unreadable};
    return {SkinInfos(reader.members.begin(), reader.members.end()), reader.memberError};
}

std::string ShopScreenManager::recordText(const SkinInfos& infos) {
    std::string text = "{";
    for (const auto& [skin, status] : infos) {
        if (text.size() > 1) text += ',';
        text += Json(skin).dump() + ':' + std::to_string(static_cast<int>(status));
    }
    return text + "}";
}

}  // namespace vx::game
