# Project defaults applied to every target through quorvane_target_defaults().
#
# Each target states what it is (a plain C++ target or a Qt one) and gets the
# same language level, warnings and, for Qt targets, the defines that keep
# string conversions and signal/slot syntax explicit.

option(QUORVANE_WERROR "Treat compiler warnings as errors" $ENV{CI})

set(QUORVANE_SANITIZE "" CACHE STRING
    "Comma-separated -fsanitize= list for the whole tree (for example address,undefined)")

if(QUORVANE_SANITIZE)
  add_compile_options(-fsanitize=${QUORVANE_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUORVANE_SANITIZE})
endif()

# quorvane_target_defaults(<target> [QT])
function(quorvane_target_defaults target)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wsuggest-override)
  if(QUORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(ARG_QT)
    target_compile_definitions(${target} PRIVATE
      QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
      QT_NO_FOREACH)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# The core must stay portable and widget-free: fail the configure step when a
# core target reaches a Qt module through any chain of link dependencies.
function(quorvane_forbid_qt target)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt[0-9]*::" OR current MATCHES "^Qt[0-9]*(Core|Gui|Widgets|Network)")
      message(FATAL_ERROR "${target} links ${current}: the core may not depend on Qt")
    endif()
    if(TARGET ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND pending ${aliased})
      endif()
      get_target_property(type ${current} TYPE)
      get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND pending ${iface})
      endif()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(libs ${current} LINK_LIBRARIES)
        if(libs)
          list(APPEND pending ${libs})
        endif()
      endif()
    endif()
  endwhile()
endfunction()
