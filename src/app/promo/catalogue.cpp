/*
 * Turns catalogue JSON into checked C++ data and builds the JSON answer for one app from it.
 * parse() does all the checking: it reads the games first, then resolves each list's ids to
 * positions in games_, and throws CatalogueError at the first fault. answerFor() relies on those
 * checks and repeats none of them, so a rule loosened in parse() must be made good there.
 */
#include "app/promo/catalogue.h"

#include <algorithm>

#include "engine/net/image_loader.h"

namespace vx::app::promo {

// The shipped catalogue.json, compiled in by the build (builtin_catalogue.cpp).
extern const std::string_view builtInCatalogueText;

namespace {

using Json = nlohmann::ordered_json;

// The exact JSON type is compared, so null or a number where a string is expected fails like a
// missing key. The reference points into object, which must outlive it.
const Json& member(const Json& object, const char* name, Json::value_t type, const std::string& where) {
    auto it = object.find(name);
    if (it == object.end() || it->type() != type)
        throw CatalogueError(where + ": \"" + name + "\" is missing or of the wrong type");
    return *it;
}

std::string text(const Json& object, const char* name, const std::string& where) {
    return member(object, name, Json::value_t::string, where).get<std::string>();
}

}  // namespace

Catalogue Catalogue::parse(std::string_view json) {
    // With exceptions turned off, bad syntax comes back as a discarded value, so it too ends in a
    // CatalogueError.
    Json doc = Json::parse(json.begin(), json.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw CatalogueError("the catalogue is not a JSON object");
    Catalogue c;
    if (auto it = doc.find("iconsUrl"); it != doc.end() && !it->is_null()) {
        if (!it->is_string()) throw CatalogueError("\"iconsUrl\" must be a string");
        c.iconsUrl_ = it->get<std::string>();
    }
    for (const Json& g : member(doc, "games", Json::value_t::array, "catalogue")) {
        std::string where = "game " + std::to_string(c.games_.size());
        if (!g.is_object()) throw CatalogueError(where + " is not an object");
        Game game{text(g, "id", where), text(g, "nm", where), text(g, "ds", where), text(g, "ic", where),
                  g.value("art", Json::object())};
        if (!isPlainFileName(game.ic)) throw CatalogueError(where + ": \"ic\" must be a plain file name");
        // Lists find a game by id and the icon map is keyed by ic, so a repeat of either would
        // hide one of the two games.
        for (const Game& other : c.games_)
            if (other.id == game.id || other.ic == game.ic)
                throw CatalogueError(where + ": id or icon of " + other.id + " again");
        c.games_.push_back(std::move(game));
    }
    for (const auto& [app, ids] : member(doc, "lists", Json::value_t::object, "catalogue").items()) {
        if (!ids.is_array()) throw CatalogueError("list " + app + " is not an array");
        std::vector<std::size_t> list;
        for (const Json& id : ids) {
            // is_string() comes first because get<std::string>() throws the library's own error on
            // a number or null.
            auto found = std::find_if(c.games_.begin(), c.games_.end(),
                                      [&](const Game& g) { return id.is_string() && g.id == id.get<std::string>(); });
            if (found == c.games_.end()) throw CatalogueError("list " + app + " names a game not in \"games\": " + id.dump());
            // Positions, unlike pointers, stay right when the Catalogue is moved or copied.
            list.push_back(static_cast<std::size_t>(found - c.games_.begin()));
        }
        c.lists_.emplace_back(app, std::move(list));
    }
    // answerFor() dereferences the default list without looking for end().
    if (std::none_of(c.lists_.begin(), c.lists_.end(), [](const auto& l) { return l.first == "default"; }))
        throw CatalogueError("the catalogue has no \"default\" list");
    return c;
}

const Catalogue& Catalogue::builtIn() {
    static const Catalogue catalogue = parse(builtInCatalogueText);
    return catalogue;
}

// An app with an empty list of its own gets an empty answer, not the default list.
std::string Catalogue::answerFor(std::string_view appId, std::string_view iconsUrl) const {
    auto own = std::find_if(lists_.begin(), lists_.end(), [&](const auto& l) { return l.first == appId; });
    if (own == lists_.end())
        own = std::find_if(lists_.begin(), lists_.end(), [](const auto& l) { return l.first == "default"; });
    Json list = Json::array();
    for (std::size_t i : own->second) {
        const Game& g = games_[i];
        if (g.id == appId) continue;
        list.push_back({{"nm", g.nm}, {"ds", g.ds}, {"ic", g.ic}, {"id", g.id}});
    }
    return Json{{"url", iconsUrl}, {"list", std::move(list)}}.dump();
}

}  // namespace vx::app::promo
