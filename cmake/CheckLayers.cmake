# The layer map, checked against every #include "<folder>/..." of the product's sources.
# Run as a script: cmake -DSOURCE_DIR=<tree> -P CheckLayers.cmake; it fails naming each include
# that reaches a folder its own folder may not use (up, or sideways where the map forbids it).
# A folder may always include its own files; tests/, bench/ and fuzz/ may include anything.
cmake_minimum_required(VERSION 3.25)

# folder | the folders below it that it may include ("platform/*" is every platform family)
set(LAYER_MAP
  "platform/system|"
  "platform/rtf|"
  "platform/dataset|platform/system"
  "platform/http|platform/system"
  "platform/firebird|platform/dataset platform/system"
  "data|platform/*"
  "grid|data platform/*"
  "controls|platform/*"
  "app|data platform/*"
  "supervision|app grid controls data platform/*"
  "analysis/core|app grid controls data platform/*"
  "analysis/credit|analysis/core app grid controls data platform/*"
  "analysis/decision|analysis/core app grid controls data platform/*"
  "analysis/pages|analysis/credit analysis/core app grid controls data platform/*"
  "analysis|analysis/pages analysis/decision analysis/credit analysis/core supervision app grid controls data platform/*"
  "orders|analysis analysis/credit supervision app grid controls data platform/*"
  "plugin|orders analysis supervision app grid controls data platform/*"
  "host|plugin data platform/*"
  "servers/common|platform/*"
  "servers/memo|servers/common platform/*"
  "servers/webserver|servers/memo servers/common data platform/*"
  "tools|data platform/*"
)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<tree>")
endif()

set(layers "")
set(tops "")
set(platform_families "")
foreach(entry IN LISTS LAYER_MAP)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 layer)
  list(LENGTH parts n)
  set(allowed "")
  if(n GREATER 1)
    list(GET parts 1 allowed)
    separate_arguments(allowed)
  endif()
  list(APPEND layers ${layer})
  string(REGEX MATCH "^[^/]+" top "${layer}")
  list(APPEND tops ${top})
  set(ALLOWED_${layer} ${allowed})
  if(layer MATCHES "^platform/")
    list(APPEND platform_families ${layer})
  endif()
endforeach()
foreach(layer IN LISTS layers)
  list(TRANSFORM ALLOWED_${layer} REPLACE "^platform/\\*$" "${platform_families}")
endforeach()

list(REMOVE_DUPLICATES tops)
set(sources "")
foreach(top IN LISTS tops)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${top}/*.cpp ${SOURCE_DIR}/${top}/*.h)
  list(APPEND sources ${found})
endforeach()
set(faults "")
foreach(source IN LISTS sources)
  get_filename_component(folder ${source} DIRECTORY)
  if(NOT folder IN_LIST layers)
    string(APPEND faults "  ${source}: its folder '${folder}' is in no layer of the map\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    get_filename_component(target ${header} DIRECTORY)
    if(target STREQUAL folder OR target IN_LIST ALLOWED_${folder})
      continue()
    endif()
    string(APPEND faults "  ${source}: includes \"${header}\", which '${folder}' may not use\n")
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layer map (cmake/CheckLayers.cmake):\n${faults}")
endif()
