# The hardening Debian builds its packages with, taken from dpkg-buildflags (stack protector,
# format checks, _FORTIFY_SOURCE, read-only relocations bound at start) plus position-independent
# executables. Every tree that may be installed or packaged uses it, so the release tree and the
# package's tree compile the same objects (the compiler cache serves the second one). The build
# type keeps choosing optimisation and debug information; the sanitized tree goes without. The
# file prefix map is left out: it names the checkout, which would keep other clones from sharing
# cached objects (ccache already makes the paths it compiles relative).
option(NEMBRIX_HARDENING "Compile and link with dpkg-buildflags' hardening" ON)
find_program(NEMBRIX_DPKG_BUILDFLAGS dpkg-buildflags)

if(NEMBRIX_HARDENING AND NOT NEMBRIX_SANITIZE)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    if(NEMBRIX_DPKG_BUILDFLAGS)
        foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(
                COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                        ${NEMBRIX_DPKG_BUILDFLAGS} --get ${kind}
                WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
            separate_arguments(flags UNIX_COMMAND "${flags}")
            list(FILTER flags EXCLUDE REGEX "^-g$|^-O[0-9s]?$|^-ffile-prefix-map=")
            set(NEMBRIX_HARDENING_${kind} ${flags})
        endforeach()
        add_compile_options(${NEMBRIX_HARDENING_CPPFLAGS} ${NEMBRIX_HARDENING_CXXFLAGS})
        add_link_options(${NEMBRIX_HARDENING_LDFLAGS})
    else()
        # Without dpkg the same protections by name.
        add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                            -D_FORTIFY_SOURCE=2)
        add_link_options(-Wl,-z,relro -Wl,-z,now)
    endif()
endif()
