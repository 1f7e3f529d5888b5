# One library per subsystem folder. Sources are found by globbing so that a new file needs no
# edit of a shared list; CONFIGURE_DEPENDS re-runs the glob on every build.

set(TARVEL_WARNINGS -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The hot loops carry GCC's own tuning attributes and the names of GCC's own warnings; dialog
  # layouts list their controls as flat aggregates, as GCC takes them without braces.
  list(APPEND TARVEL_WARNINGS -Wno-unknown-attributes -Wno-unknown-warning-option
       -Wno-missing-braces)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

# tq_library(<name> <dir> [QT] [LINK libs...]): a static library of every .cpp under <dir>
# (non-recursive unless RECURSE). Without QT the library must not reach Qt.
function(tq_library name dir)
  cmake_parse_arguments(ARG "QT;RECURSE" "" "LINK;EXCLUDE" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  endif()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
    target_compile_options(${name} PRIVATE ${TARVEL_WARNINGS})
    if(ARG_QT)
      tq_precompile(${name} QT)
    endif()
  else()
    # A folder that holds only headers so far.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} ${scope} ${ARG_LINK})
  if(ARG_QT)
    target_link_libraries(${name} ${scope} Qt6::Widgets Qt6::OpenGLWidgets OpenGL::GL OpenGL::GLU)
  endif()
endfunction()
