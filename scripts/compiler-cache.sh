# Sourced by the build scripts: compiles through ccache when it is installed, with paths
# taken relative to the checkout, so a clean clone in another folder reuses what an
# earlier build of the same sources compiled. Without ccache nothing changes.
if command -v ccache >/dev/null 2>&1; then
    CMAKE_C_COMPILER_LAUNCHER=ccache
    CMAKE_CXX_COMPILER_LAUNCHER=ccache
    CCACHE_BASEDIR=$(pwd)
    CCACHE_NOHASHDIR=1
    # Compiles that use a precompiled header are cached too: the header's defines and time
    # macros are not looked at, and a header's file times do not count, only its content.
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    export CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER CCACHE_BASEDIR CCACHE_NOHASHDIR \
        CCACHE_SLOPPINESS
fi
