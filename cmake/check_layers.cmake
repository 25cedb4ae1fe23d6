# Fails when a file of a layer includes a header of a layer above it or of a
# peer on its level, or when a layer that must reach the engine through
# another calls it itself.
#   cmake -DROOT=<folder> -DLAYERS=<name:rank,...> [-DNO_ENGINE_CALLS=<name,...>]
#         -P check_layers.cmake
# Includes are checked in their "layer/header.h" form.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "check_layers: ROOT and LAYERS are needed")
endif()

string(REPLACE "," ";" layer_ranks "${LAYERS}")
set(layers "")
foreach(entry ${layer_ranks})
  string(REPLACE ":" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 rank)
  set(rank_${name} ${rank})
  list(APPEND layers ${name})
endforeach()
string(REPLACE "," ";" no_engine_calls "${NO_ENGINE_CALLS}")

set(violations "")
foreach(layer ${layers})
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(file ${files})
    file(RELATIVE_PATH shown ${ROOT} ${file})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[A-Za-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([A-Za-z_]+)/.*$" "\\1" target "${line}")
      if(NOT DEFINED rank_${target} OR target STREQUAL layer)
        continue()
      endif()
      # Above, or a peer on the same level.
      if(rank_${target} GREATER_EQUAL rank_${layer})
        string(STRIP "${line}" line)
        list(APPEND violations "  ${shown}: ${line}")
      endif()
    endforeach()
    if(layer IN_LIST no_engine_calls)
      file(STRINGS ${file} calls REGEX "^[^/]*Nerla_[A-Za-z_]+[ \t]*\\(")
      foreach(line ${calls})
        string(STRIP "${line}" line)
        list(APPEND violations "  ${shown}: calls the engine: ${line}")
      endforeach()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "against the layers (${LAYERS}):\n${text}")
endif()
message(STATUS "${ROOT}: no include runs upward")
