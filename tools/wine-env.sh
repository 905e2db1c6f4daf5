# Sourced: a private Wine prefix under build/windows/ with a wineserver kept running, so that
# each .exe starts in tens of milliseconds. Exports WINE (the loader to run an .exe with),
# WINEPREFIX and WINEDEBUG. Call wine_env_stop when done.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
WINEPREFIX="$(pwd)/build/windows/wineprefix"
# Wine's messages off but for the errors of its memory management: when Wine cannot even set up
# a process (the shared user data page taken, about once in 7,700 starts), it says so in one
# line before it exits with 1, and tests/e2e/run_e2e.py tells that from a failure of the program.
WINEDEBUG=-all,err+virtual
WINEDLLOVERRIDES="mscoree,mshtml=" # no .NET or browser engine: nothing asks to install them
export WINE WINEPREFIX WINEDEBUG WINEDLLOVERRIDES

mkdir -p "$WINEPREFIX"
# Kept for the whole suite; ends by itself ten minutes after its last program if never stopped.
# Exit code 2: a server of this prefix is running already, which serves as well. The server
# keeps the descriptors it was started with, so it gets none of ours: a pipe that our caller
# reads (`tools/test.sh | tee log`) would otherwise stay open until the server ends.
"$WINESERVER" -p600 </dev/null >/dev/null 2>&1 || [ $? -eq 2 ]
[ -f "$WINEPREFIX/.update-timestamp" ] || echo "== creating the Wine prefix $WINEPREFIX"
# Creates the prefix when missing and starts Wine's own services now, detached from us: a
# service started by a test's program would inherit that program's standard output and error
# and hold them open after it exits, so that whoever reads them waits for ever.
"$WINE" wineboot </dev/null >/dev/null 2>&1

wine_env_stop() { "$WINESERVER" -k 2>/dev/null || true; }
