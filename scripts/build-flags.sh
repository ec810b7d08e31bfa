# Sourced by play.sh and test.sh: one build folder and one set of flags, so either script reuses
# what the other built. Release is what ships; warnings are errors in our own scripts only.
herd_build_dir=${HERD_BUILD_DIR:-build}
herd_build_flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
