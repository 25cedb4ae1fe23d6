# Fails when a file of an engine layer includes a header of a layer above it
# or of its peer: api > graph > video, audio > frame.
#   cmake -DENGINE_DIR=<engine folder> -P check_layers.cmake
if(NOT ENGINE_DIR)
  message(FATAL_ERROR "check_layers: ENGINE_DIR is not set")
endif()

set(rank_frame 0)
set(rank_video 1)
set(rank_audio 1)
set(rank_graph 2)
set(rank_api 3)
set(layers frame video audio graph api)

set(violations "")
foreach(layer ${layers})
  file(GLOB_RECURSE files ${ENGINE_DIR}/${layer}/*.h ${ENGINE_DIR}/${layer}/*.cpp)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*$" "\\1" target "${line}")
      if(NOT DEFINED rank_${target} OR target STREQUAL layer)
        continue()
      endif()
      # Above, or a peer on the same level (video and audio know nothing of each other).
      if(rank_${target} GREATER_EQUAL rank_${layer})
        file(RELATIVE_PATH shown ${ENGINE_DIR} ${file})
        string(STRIP "${line}" line)
        list(APPEND violations "  ${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "includes against the layers (api > graph > video, audio > frame):\n${text}")
endif()
message(STATUS "engine layers: no include runs upward")
