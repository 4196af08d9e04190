# The programs hardened as Debian builds its packages (dpkg-buildflags): stack protector,
# fortified libc calls, and a global offset table bound at start-up and then read-only. PIE is
# the compiler's default. The sanitizer and fuzz builds go without: their run-time libraries
# take over the same calls.
if(TARVIK_SANITIZE STREQUAL "" AND NOT TARVIK_BUILD_FUZZ)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # The fortified calls need the optimiser: not in a Debug build.
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
