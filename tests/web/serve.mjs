// A static file server for the site on the loopback interface, as a CDN would serve it: the
// right types (wasm compiles while it downloads), gzip where the browser takes it, revalidation
// on every visit so a new build is picked up, with validators (ETag, Last-Modified) so that an
// unchanged file is answered 304 and never downloaded twice. Given a promotion service, it answers config.json
// with that address, as a host who edited the file would.
//   node serve.mjs SITE_DIR [PORT] [--promo URL]   prints "http://127.0.0.1:PORT/" once it listens
//                                                  (PORT 0: any free one)
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { gzipSync } from 'node:zlib';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.png': 'image/png',
  '.json': 'application/json',
};

// Whether the request's validators show that the browser holds this very version.
function unchanged(request, etag, modified) {
  const match = request.headers['if-none-match'];
  if (match) return match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
  const since = Date.parse(request.headers['if-modified-since'] || '');
  return modified !== undefined && since >= Math.floor(modified / 1000) * 1000;
}

// config, when given, is the text answered for config.json as it stands (a host's own file);
// cacheControl, the Cache-Control header of every answer (a host that lets browsers keep files).
export function serve(root, port = 0, { promo, config, cacheControl = 'no-cache' } = {}) {
  config ??= promo && JSON.stringify({ promotionService: promo }, null, 2) + '\n';
  config &&= Buffer.from(config);
  const gzipped = new Map();  // by ETag: a file is compressed once, not at every request
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(normalize(root) + sep) || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404).end();
      return;
    }
    let body = config && path === '/config.json' ? config : undefined, modified;
    try {
      if (!body) [body, modified] = await Promise.all([readFile(file), stat(file).then((s) => s.mtimeMs)]);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] || '');
    const hash = createHash('sha256').update(body).digest('base64url').slice(0, 22);
    const etag = `"${hash}${gzip ? '-gz' : ''}"`;  // each encoding is a representation of its own
    const headers = { 'Cache-Control': cacheControl, ETag: etag, Vary: 'Accept-Encoding' };
    if (modified !== undefined) headers['Last-Modified'] = new Date(modified).toUTCString();
    if (unchanged(request, etag, modified)) {
      response.writeHead(304, headers).end();
      return;
    }
    headers['Content-Type'] = types[extname(file)] || 'application/octet-stream';
    if (gzip) {
      if (!gzipped.has(etag)) gzipped.set(etag, gzipSync(body, { level: 9 }));
      body = gzipped.get(etag);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && process.argv[1].endsWith('serve.mjs')) {
  const [site, ...rest] = process.argv.slice(2);
  const at = rest.indexOf('--promo');
  const promo = at >= 0 ? rest.splice(at, 2)[1] : undefined;
  if (at >= 0 && !/^https?:\/\//i.test(promo || '')) {
    console.error('serve.mjs: --promo needs an http or https address');
    process.exit(2);
  }
  const server = await serve(site, Number(rest[0] || 8080), { promo });
  console.log(`http://127.0.0.1:${server.address().port}/`);
}
