// velorix-promo's catalogue: the studio's games and the list each app is shown. Read once at
// start from a JSON file (catalogue.json beside this header is the one the service ships with);
// a file that does not hold together is refused with a message that names the fault.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vx::app::promo {

struct CatalogueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Game {
    std::string id;  // package name
    std::string nm;  // title
    std::string ds;  // description
    std::string ic;  // icon file name, served under the answer's "url"
    nlohmann::ordered_json art;  // how its icon is drawn: backdrop, skin, glyph
};

class Catalogue {
public:
    // Games with unique ids and plain icon file names; lists of known ids, "default" among them.
    static Catalogue parse(std::string_view json);
    // The catalogue the service ships with.
    static const Catalogue& builtIn();

    const std::vector<Game>& games() const { return games_; }
    // Where the icons are announced from when the catalogue says ("iconsUrl"), else none.
    const std::optional<std::string>& iconsUrl() const { return iconsUrl_; }

    // The service's answer for an app: "url" is iconsUrl, "list" the app's own list (or the
    // default one) without the app itself, each game as nm, ds, ic, id.
    std::string answerFor(std::string_view appId, std::string_view iconsUrl) const;

private:
    std::vector<Game> games_;
    std::vector<std::pair<std::string, std::vector<std::size_t>>> lists_;  // app id -> games
    std::optional<std::string> iconsUrl_;
};

}  // namespace vx::app::promo
