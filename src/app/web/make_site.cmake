# Puts the page (with the sizes of the game's downloads, for its progress bar), the manifest (with
# the screenshots an install offer shows) and the host's settings beside the built game and writes
# the service worker with the list of every file of the site and a version drawn from their
# contents. The screenshots are no part of the game: the worker leaves them out.
#   cmake -DSITE=<site folder> -DSOURCES=<src/app/web> -DSCREENSHOTS=<docs/screenshots>
#         -DPROMOTION_SERVICE=<address> -P make_site.cmake
file(SIZE ${SITE}/velorix.wasm CODE_BYTES)
file(SIZE ${SITE}/velorix.data DATA_BYTES)
configure_file(${SOURCES}/index.html ${SITE}/index.html @ONLY)

# A PNG's size as the manifest writes it, "WxH", from its header.
function(png_size file out)
  file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING ${header} 0 8 width)
  string(SUBSTRING ${header} 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${out} "${width}x${height}" PARENT_SCOPE)
endfunction()
file(COPY ${SCREENSHOTS}/home.png ${SCREENSHOTS}/run.png DESTINATION ${SITE}/screenshots)
png_size(${SITE}/screenshots/home.png HOME_SIZE)
png_size(${SITE}/screenshots/run.png RUN_SIZE)
configure_file(${SOURCES}/manifest.webmanifest ${SITE}/manifest.webmanifest @ONLY)

file(WRITE ${SITE}/config.json "{\n  \"promotionService\": \"${PROMOTION_SERVICE}\"\n}\n")
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
list(FILTER files EXCLUDE REGEX "^screenshots/")
list(SORT files)
set(listing "'./'")
set(contents "")
foreach(f ${files})
  string(APPEND listing ", './${f}'")
  file(SHA256 ${SITE}/${f} hash)
  string(APPEND contents "${f}:${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES ${listing})
configure_file(${SOURCES}/sw.js.in ${SITE}/sw.js @ONLY)
