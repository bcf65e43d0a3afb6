# Fails when a library includes a header of a library that stands above it.
# The computing libraries depend one way:
#   base <- model <- {engine/numerics, parameters/exchange} <- engine/hydraulics
#        <- project <- engine/quality <- parameters/settings, parameters/dialog;
#   model <- map (the map's computing side);
#   all of these <- editing (none of reports, automation, gis, ventilation)
# (and the later computing folders above them). The Qt libraries (src/ui,
# every forms/ folder) may include any computing library; no computing library
# includes them. A folder of src/ that is not listed here fails the check, so
# a new library states its place.
set(allowed_base "base")
set(allowed_model "base;model")
set(allowed_engine/numerics "base;engine/numerics")
set(allowed_parameters/exchange "base;model;parameters/exchange")
set(allowed_engine/hydraulics "base;model;engine/numerics;engine/hydraulics")
set(allowed_project "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project")
set(allowed_map "base;model;map")
set(allowed_engine/quality "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality")
set(allowed_parameters/settings "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;parameters/settings")
set(allowed_parameters/dialog "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;parameters/settings;parameters/dialog")
# The reports stand above the engine, the map and the parameter libraries,
# beside editing, automation, gis and ventilation (none of which they use).
set(allowed_reports "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality;map;parameters/settings;parameters/dialog;reports")
set(allowed_editing "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality;parameters/settings;parameters/dialog;map;editing")
# The GIS export stands above the engine, the map and the parameter libraries,
# beside editing, reports, automation and ventilation (none of which it uses).
set(allowed_gis "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality;map;parameters/settings;parameters/dialog;gis")
# The ventilation link stands above the engine, the map and the parameter
# libraries, beside editing, reports, automation and gis (none of which it uses).
set(allowed_ventilation "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality;map;parameters/settings;parameters/dialog;ventilation")
# The automation (series of runs, calibrations) stands above the engine, the
# map and the parameter libraries, beside editing, reports, gis and ventilation.
set(allowed_automation "base;model;engine/numerics;parameters/exchange;engine/hydraulics;project;engine/quality;map;parameters/settings;parameters/dialog;automation")
set(libraries base model engine/numerics parameters/exchange engine/hydraulics project engine/quality
    parameters/settings parameters/dialog map reports editing gis ventilation automation)

file(GLOB_RECURSE files "${ROOT}/src/*.h" "${ROOT}/src/*.cpp")
set(bad "")
foreach(f IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}/src" "${f}")
  if(rel MATCHES "^ui/" OR rel MATCHES "(^|/)forms/")
    continue()
  endif()
  set(lib "")
  foreach(candidate IN LISTS libraries)
    if(rel MATCHES "^${candidate}/")
      set(lib "${candidate}")
    endif()
  endforeach()
  if(lib STREQUAL "")
    list(APPEND bad "src/${rel}: a folder of no known library (add it to tests/layout/IncludeDirections.cmake)")
    continue()
  endif()
  file(STRINGS "${f}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue() # a header of the same folder
    endif()
    set(ok FALSE)
    foreach(a IN LISTS allowed_${lib})
      if(header MATCHES "^${a}/")
        set(ok TRUE)
      endif()
    endforeach()
    # A forms/ header or a ui/ header is never allowed in computing code.
    if(header MATCHES "(^|/)forms/" OR header MATCHES "^ui/")
      set(ok FALSE)
    endif()
    if(NOT ok)
      list(APPEND bad "src/${rel} (${lib}) includes ${header}")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" msg)
  message(FATAL_ERROR "Includes against the direction of the libraries:\n${msg}")
endif()
message(STATUS "every include follows the direction of the libraries")
