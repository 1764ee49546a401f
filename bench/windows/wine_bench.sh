# The start the Wine benchmarks share, sourced by them once `source_dir` and `build` are set:
#   wine_bench_start NAME
# sets `programs` (BUILD/windows-programs), `work` (its folder NAME) and `reader` (the 64-bit
# Brieflet.exe); builds the Windows programs when they are missing, from the sources the build
# was made from (not these when the build is of an earlier revision, bench/build_revision.sh);
# then starts a private X server and a Wine session of its own in `work`, ended with the script.
# Source it at the script's top level (the Wine session's set-up may run the script again, with
# its arguments) and call wine_bench_start in the script's own shell, not in a subshell: the X
# server lives as long as that shell.
. "$source_dir/tests/support/xvfb.sh"
. "$source_dir/tests/windows/wine_session.sh"
wine_bench_start() {  # NAME
    programs=$build/windows-programs
    work=$programs/$1
    reader=$programs/x86_64/bin/Brieflet.exe
    local tool built_from
    for tool in x86_64-w64-mingw32-gcc-posix Xvfb; do
        command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
    done
    if [ ! -f "$reader" ]; then
        built_from=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
        "$built_from/tests/windows/programs/build_programs.sh" cmake "$built_from" "$programs"
    fi
    trap wine_session_end EXIT
    mkdir -p "$work"
    xvfb_start "$work/xvfb.log" || exit 1
    wine_session_start "$work"
}
