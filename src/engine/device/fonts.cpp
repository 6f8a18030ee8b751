#include <algorithm>
#include <stdexcept>

#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>
#include <spdlog/spdlog.h>

#include "engine/desktop/desktop.h"

namespace vx::desktop {
namespace {

constexpr const char* regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int measureSize = 64;      // widths scale linearly with size well enough for layout
constexpr long keepFrames = 300;     // a picture unused this long is dropped

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

GpuTexture upload(SDL_Surface* rgba) {
    GpuTexture t;
    t.width = rgba->w;
    t.height = rgba->h;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

}  // namespace

Fonts::Fonts() {
    if (TTF_Init() != 0) throw std::runtime_error(std::string("SDL_ttf: ") + TTF_GetError());
}

Fonts::~Fonts() {
    for (auto& [key, entry] : pictures_) glDeleteTextures(1, &entry.texture.id);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    TTF_Quit();
}

_TTF_Font* Fonts::font(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    auto& slot = fonts_[{pixelSize, bold}];
    if (!slot) {
        slot = TTF_OpenFont(bold ? boldFont : regularFont, pixelSize);
        if (!slot) throw std::runtime_error(std::string("cannot open the DejaVu fonts: ") + TTF_GetError());
    }
    return slot;
}

float Fonts::width(std::string_view utf8, float pixelSize, bool bold) {
    int widest = 0;
    for (const std::string& line : lines(std::string(utf8))) {
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(font(measureSize, bold), line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
    }
    return widest * pixelSize / measureSize;
}

const GpuTexture& Fonts::picture(const std::string& utf8, int pixelSize, bool bold, long frame) {
    Key key{utf8, pixelSize, bold};
    auto found = pictures_.find(key);
    if (found != pictures_.end()) {
        found->second.lastUsed = frame;
        return found->second.texture;
    }
    TTF_Font* f = font(pixelSize, bold);
    std::vector<SDL_Surface*> rendered;
    int width = 1, height = 0;
    const int lineHeight = TTF_FontLineSkip(f);
    for (const std::string& line : lines(utf8)) {
        SDL_Surface* s = line.empty() ? nullptr : TTF_RenderUTF8_Blended(f, line.c_str(), SDL_Color{255, 255, 255, 255});
        if (s) width = std::max(width, s->w);
        rendered.push_back(s);
        height += lineHeight;
    }
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(height, 1), 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 255, 255, 255, 0));
    int y = 0;
    for (SDL_Surface* s : rendered) {
        if (s) {
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect at{(width - s->w) / 2, y, s->w, s->h};
            SDL_BlitSurface(s, nullptr, canvas, &at);
            SDL_FreeSurface(s);
        }
        y += lineHeight;
    }
    GpuTexture texture = upload(canvas);
    SDL_FreeSurface(canvas);
    return pictures_.emplace(std::move(key), Entry{texture, frame}).first->second.texture;
}

void Fonts::dropUnused(long frame) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (frame - it->second.lastUsed > keepFrames) {
            glDeleteTextures(1, &it->second.texture.id);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

float TtfMetrics::width(std::string_view utf8, float fontSize, bool bold) const {
    return fonts_.width(utf8, fontSize, bold);
}

}  // namespace vx::desktop
