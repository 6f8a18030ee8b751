# Puts the page, the manifest and the host's settings beside the built game and writes the service worker with the
# list of every file of the site and a version drawn from their contents.
#   cmake -DSITE=<site folder> -DSOURCES=<src/app/web> -DPROMOTION_SERVICE=<address> -P make_site.cmake
file(COPY ${SOURCES}/index.html ${SOURCES}/manifest.webmanifest DESTINATION ${SITE})
file(WRITE ${SITE}/config.json "{\n  \"promotionService\": \"${PROMOTION_SERVICE}\"\n}\n")
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files sw.js)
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
