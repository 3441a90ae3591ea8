# pm_flags: the warnings, hardening and instrumentation every target of the
# project compiles and links with, carried by one interface library. pm_library
# links it PUBLIC, so whatever links one of the project's libraries gets it; a
# target that links none of them links pm_flags itself.
add_library(pm_flags INTERFACE)
target_compile_options(pm_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
  -Wnon-virtual-dtor -Woverloaded-virtual
  # GCC otherwise drops a precompiled header silently when a macro differs, and
  # the build is slow without a word.
  $<$<CXX_COMPILER_ID:GNU>:-Winvalid-pch>
  $<$<BOOL:${PM_WERROR}>:-Werror>
  # Hardening: a program that holds secrets should make their theft harder. The
  # tests' own code is built unoptimised (PM_TEST_CODE), where fortifying cannot work.
  -fstack-protector-strong
  $<$<AND:$<NOT:$<CONFIG:Debug>>,$<NOT:$<BOOL:$<TARGET_PROPERTY:PM_TEST_CODE>>>>:-D_FORTIFY_SOURCE=2>)
target_link_options(pm_flags INTERFACE -pie LINKER:-z,relro,-z,now)

if(PM_SANITIZE)
  target_compile_options(pm_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
  target_link_options(pm_flags INTERFACE -fsanitize=address,undefined)
endif()

if(PM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PM_FUZZ needs clang for libFuzzer, but the C++ compiler is "
            "${CMAKE_CXX_COMPILER_ID} (${CMAKE_CXX_COMPILER}). Configure a new build directory with "
            "the \"fuzz\" preset (cmake --preset fuzz) or with -DCMAKE_CXX_COMPILER=clang++.")
  endif()
  # Coverage for the vault; the fuzz targets add the libFuzzer main themselves.
  target_compile_options(pm_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=all)
  target_link_options(pm_flags INTERFACE -fsanitize=address,undefined)
endif()
