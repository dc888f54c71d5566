# Sourced first by every black-box script, with its arguments still in place: skips the run
# (exit 77) when a tool or Python module it needs is missing, else runs the script again on a
# virtual X server of xvfb_screen (WIDTHxHEIGHT). Before sourcing, set xvfb_screen, and
# xvfb_tools and xvfb_modules to what the script needs beside xvfb-run and xdotool.
if [ -z "${BRISVANE_SMOKE_INNER:-}" ]; then
    for tool in xvfb-run xdotool ${xvfb_tools:-}; do
        command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
    done
    for module in ${xvfb_modules:-}; do
        /usr/bin/python3 -c "import $module" 2>/dev/null ||
            { echo "skipped: Python's $module module is missing for /usr/bin/python3"; exit 77; }
    done
    BRISVANE_SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 ${xvfb_screen}x24 -nolisten tcp" \
        sh "$0" "$@"
fi
