# The page: one folder, build/web/site, with index.html and everything it
# loads. xterm.js comes from its npm package, installed at build time from
# the committed lock file; nothing is fetched when the page runs.
find_program(KAP_NPM npm REQUIRED)
find_program(KAP_NODE node REQUIRED)
find_program(KAP_WASM_OPT wasm-opt REQUIRED)  # binaryen

set(KAP_SITE "${CMAKE_BINARY_DIR}/site")
set(KAP_NPM_DIR "${CMAKE_BINARY_DIR}/npm")
set(xterm_lib "${KAP_NPM_DIR}/node_modules/@xterm/xterm")

add_custom_command(
  OUTPUT "${xterm_lib}/lib/xterm.js" "${xterm_lib}/css/xterm.css"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${KAP_NPM_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/package.json"
          "${PROJECT_SOURCE_DIR}/web/package-lock.json" "${KAP_NPM_DIR}"
  COMMAND ${KAP_NPM} ci --prefix "${KAP_NPM_DIR}" --no-audit --no-fund --ignore-scripts --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch "${xterm_lib}/lib/xterm.js" "${xterm_lib}/css/xterm.css"
  DEPENDS "${PROJECT_SOURCE_DIR}/web/package.json" "${PROJECT_SOURCE_DIR}/web/package-lock.json"
  COMMENT "npm ci: xterm.js and the test driver, as locked"
  VERBATIM)

# The module as the host runs it: binaryen's Asyncify lets a key wait pause
# it and return to the browser's event loop, in every browser. The waits are
# the two WASI functions that may block and the invoke_* functions of the
# setjmp/longjmp lowering, through which a wait is reached from a landing;
# calls through the function table stay instrumented (the key waits are
# reached through them). Optimised for size before and after.
set(KAP_ASYNC_IMPORTS "wasi_snapshot_preview1.fd_read,wasi_snapshot_preview1.poll_oneoff,env.invoke_*")
set(wasm_step COMMAND ${KAP_WASM_OPT} -Oz --asyncify "--pass-arg=asyncify-imports@${KAP_ASYNC_IMPORTS}" -Oz
                      --strip-debug --strip-producers "$<TARGET_FILE:kaptorina>" -o "${KAP_SITE}/kaptorina.wasm")
add_custom_command(
  OUTPUT "${KAP_SITE}/kaptorina.wasm"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${KAP_SITE}"
  ${wasm_step}
  DEPENDS kaptorina
  COMMENT "The page's module"
  VERBATIM)

set(page_files index.html page.js wasi_host.js)
set(site_outputs "${KAP_SITE}/kaptorina.wasm" "${KAP_SITE}/xterm.js" "${KAP_SITE}/xterm.css")
foreach(f ${page_files})
  add_custom_command(
    OUTPUT "${KAP_SITE}/${f}"
    COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/web/page/${f}" "${KAP_SITE}/${f}"
    DEPENDS "${PROJECT_SOURCE_DIR}/web/page/${f}"
    VERBATIM)
  list(APPEND site_outputs "${KAP_SITE}/${f}")
endforeach()
add_custom_command(
  OUTPUT "${KAP_SITE}/xterm.js" "${KAP_SITE}/xterm.css"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${KAP_SITE}"
  COMMAND ${CMAKE_COMMAND} -E copy "${xterm_lib}/lib/xterm.js" "${KAP_SITE}/xterm.js"
  COMMAND ${CMAKE_COMMAND} -E copy "${xterm_lib}/css/xterm.css" "${KAP_SITE}/xterm.css"
  DEPENDS "${xterm_lib}/lib/xterm.js" "${xterm_lib}/css/xterm.css"
  VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs})

# The same page as one self-contained file, which opens from disk.
set(KAP_SINGLE_FILE "${CMAKE_BINARY_DIR}/kaptorina.html")
add_custom_command(
  OUTPUT "${KAP_SINGLE_FILE}"
  COMMAND ${KAP_NODE} "${PROJECT_SOURCE_DIR}/web/single_file.mjs" "${KAP_SITE}" "${KAP_SINGLE_FILE}"
  DEPENDS ${site_outputs} "${PROJECT_SOURCE_DIR}/web/single_file.mjs"
  COMMENT "The page as one file: build/web/kaptorina.html"
  VERBATIM)
add_custom_target(single_file ALL DEPENDS "${KAP_SINGLE_FILE}")

# The same module under node's node:wasi in a terminal: a program path for
# the end-to-end tests, which start it like the native program.
set(KAP_NODE_PROGRAM "${CMAKE_BINARY_DIR}/kaptorina-node")
file(GENERATE OUTPUT "${KAP_NODE_PROGRAM}"
  CONTENT "#!/bin/sh\nexec '${KAP_NODE}' --no-warnings '${PROJECT_SOURCE_DIR}/web/node_runner.mjs' '${KAP_SITE}/kaptorina.wasm' \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
