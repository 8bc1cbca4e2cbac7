# What every target of this project has in common.

# Sets `out` to the sources below the given folders.
function(vuvodez_sources out)
  list(TRANSFORM ARGN APPEND "/*.cpp")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

function(vuvodez_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    CXX_EXTENSIONS OFF
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wno-missing-field-initializers -Wno-unused-parameter $<$<BOOL:${VUVODEZ_WERROR}>:-Werror>)
    # GCC 12 sees bounds faults in optimised std::string appends where there are none.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
    endif()
  endif()
  # GCC 12 sees writes past a std::string's small buffer in inlined appends that never happen.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict>)
  endif()
endfunction()

# Precompiles the standard headers that nearly every file includes, and any further ones given.
function(vuvodez_precompile target)
  if(VUVODEZ_PRECOMPILE)
    target_precompile_headers(${target} PRIVATE
      <algorithm> <array> <chrono> <cmath> <deque> <functional> <map> <memory> <optional> <set> <stdexcept>
      <string> <string_view> <tuple> <unordered_map> <utility> <vector> ${ARGN})
  endif()
endfunction()
