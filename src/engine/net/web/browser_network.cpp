/*
 * Runs HTTP transfers on the page's fetch() and carries their bytes into C++ memory. start()
 * registers the request in book_, and only an accepted one gets a fetch, known on both sides by
 * the client pointer and the id. When the fetch ends, the page calls finished() for a buffer of
 * the right length and fills it at once; the result then stays parked until TransferBook::deliver
 * runs as a world system. Stopping a fetch takes its id out of the page's map, and that removal is
 * what silences it.
 */
#include "engine/net/web/browser_network.h"

#include <emscripten.h>


// ---- the page's side ----

// Starts a fetch for the client; its end comes back through vx_fetch_finished, always later (a
// fetch never ends inside this call) and never once vx_fetch_stop has been called for it.
EM_JS(void, vx_fetch_start,
      (void* client, double id, const char* method, const char* url, const char* contentType, const char* body,
       int bodyLength, double connectMs, double totalMs, double cap, const char* overCapMessage),
      {
          var fetches = Module.vxFetches || (Module.vxFetches = new Map());
          if (!fetches.has(client)) fetches.set(client, new Map());
          var mine = fetches.get(client);
          var controller = new AbortController();
          var timers = [];
          var stop = function() {
              timers.forEach(clearTimeout);
              controller.abort();
          };
          mine.set(id, stop);
          var overCap = UTF8ToString(overCapMessage);
          // Reports the end once, unless the game stopped the fetch first.
          var end = function(status, bytes, failure) {
              // stop belongs to this fetch alone, so the comparison fails once the id was removed,
              // by an earlier end or by vx_fetch_stop. A timer, an abort or a late chunk that
              // comes after that is dropped here.
              if (mine.get(id) !== stop) return;
              mine.delete(id);
              stop();
              var failed = failure !== undefined;
              if (failed) bytes = new TextEncoder().encode(failure);
              var at = _vx_fetch_finished(client, id, status, failed ? 1 : 0, bytes.length);
              // HEAPU8 is looked up after the call, because making room for the bytes can grow the
              // memory and replace the view.
              HEAPU8.set(bytes, at);
          };
          var fail = function(message) { end(0, null, message); };
          var headersIn = false;
          timers.push(setTimeout(function() {
              if (!headersIn) fail('no response within ' + connectMs / 1000 + ' s');
          }, Math.max(1, connectMs)));
          timers.push(setTimeout(function() { fail('not done within ' + totalMs / 1000 + ' s'); }, Math.max(1, totalMs)));

          // A redirect is followed only by a GET, and only within the request's origin: a POST
          // fails at one, and a GET that ended elsewhere is refused.
          var post = UTF8ToString(method) === 'POST';
          var origin = null;
          try { origin = new URL(UTF8ToString(url)).origin; } catch (e) {}
          var init = {method: UTF8ToString(method), credentials: 'omit', cache: 'no-store',
                      redirect: post ? 'error' : 'follow', signal: controller.signal};
          if (bodyLength > 0 || init.method === 'POST') {
              // slice() copies the body out of C++ memory, since the request it points into is
              // destroyed when FetchHttpClient::start returns.
              init.body = HEAPU8.slice(body, body + bodyLength);
              var type = UTF8ToString(contentType);
              if (type) init.headers = {'Content-Type': type};
          }
          // The body as it streams in, within the cap.
          var read = function(response) {
              headersIn = true;
              // An origin is scheme, host and port, so a redirect from https to http on the same
              // host is refused too. If the request's URL did not parse, origin is null and no
              // redirected response passes.
              if (response.redirected && new URL(response.url).origin !== origin)
                  return fail('redirect to another scheme, host or port refused: ' + response.url);
              var declared = Number(response.headers.get('Content-Length'));
              if (declared > cap) return fail(overCap);
              if (!response.body) return end(response.status, new Uint8Array(0));
              var reader = response.body.getReader();
              var chunks = [];
              var size = 0;
              var next = function() {
                  return reader.read().then(function(part) {
                      if (part.done) {
                          var all = new Uint8Array(size);
                          var offset = 0;
                          chunks.forEach(function(c) { all.set(c, offset); offset += c.length; });
                          return end(response.status, all);
                      }
                      size += part.value.length;
                      // Checked before the chunk is kept: with a cap of 1000, chunks of 600 and
                      // 400 pass, and one more byte fails the fetch.
                      if (size > cap) return fail(overCap);
                      chunks.push(part.value);
                      return next();
                  });
              };
              return next();
          };
          fetch(UTF8ToString(url), init).then(read).catch(function(e) { fail(String(e && e.message || e)); });
      });

// Stops one fetch of the client, or all of them (id < 0): nothing of them is reported afterwards.
EM_JS(void, vx_fetch_stop, (void* client, double id), {
    var mine = Module.vxFetches && Module.vxFetches.get(client);
    if (!mine) return;
    var ids = id < 0 ? Array.from(mine.keys()) : [id];
    ids.forEach(function(i) {
        var stop = mine.get(i);
        // Removed before stop() runs, so the rejection that the abort causes finds no entry in
        // end() and reports nothing.
        mine.delete(i);
        if (stop) stop();
    });
    if (id < 0) Module.vxFetches.delete(client);
});

EM_JS(int, vx_browser_online, (), { return navigator.onLine ? 1 : 0; });

extern "C" EMSCRIPTEN_KEEPALIVE char* vx_fetch_finished(vx::FetchHttpClient* client, double id, int status, int failed,
                                                        int length) {
    return client->finished(static_cast<std::uint64_t>(id), status, failed != 0, static_cast<std::size_t>(length));
}

namespace vx {

FetchHttpClient::FetchHttpClient(World& world)
    : book_([this](std::uint64_t id) { vx_fetch_stop(this, static_cast<double>(id)); }),
      system_(world.addSystem<&TransferBook::deliver>(SystemOrder::Transfers, book_)) {}

// Must happen before book_ is destroyed: a fetch left running would call finished() on a client
// that no longer exists.
FetchHttpClient::~FetchHttpClient() { vx_fetch_stop(this, -1); }

std::unique_ptr<HttpTransfer> FetchHttpClient::start(HttpRequest request) {
    auto started = book_.start(request);
    if (started.id) {
        const HttpLimits& limits = request.limits;
        // The temporary strings live until this call returns, and the page copies what it needs
        // from them within it. The limits go over in milliseconds, so 10 seconds becomes 10000.
        vx_fetch_start(this, static_cast<double>(started.id), std::string(httpMethodName(request.method)).c_str(),
                       request.url.c_str(), request.contentType.c_str(), request.body.data(),
                       static_cast<int>(request.body.size()), limits.connectSeconds * 1000, limits.totalSeconds * 1000,
                       static_cast<double>(limits.maxBodyBytes), bodyOverCapError(limits.maxBodyBytes).c_str());
    }
    return std::move(started.transfer);
}

char* FetchHttpClient::finished(std::uint64_t id, int status, bool failed, std::size_t length) {
    TransferResult& result = book_.park({id, failed ? 0 : status, {}, {}});
    std::string& bytes = failed ? result.error : result.body;
    bytes.resize(length);
    // Good until the next park() or deliver(), so the page must fill it before anything else runs.
    // A failure's text lands in error, which is how complete() tells it from a response.
    return bytes.data();
}

bool BrowserReachability::reachable() { return vx_browser_online() != 0; }

}  // namespace vx
