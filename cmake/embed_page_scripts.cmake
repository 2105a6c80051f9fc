# Writes the page scripts into a C++ source as raw string literals.
# cmake -DOUTPUT=<file.cpp> -DSCRIPTS="name=path,name=path" -P embed_page_scripts.cmake
set(text "// Generated from host/page_scripts/. Do not edit.\n#include \"page_scripts.hpp\"\n\nnamespace rq::page_scripts {\n")
string(REPLACE "," ";" SCRIPTS "${SCRIPTS}")
foreach(entry IN LISTS SCRIPTS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" source)
  string(APPEND text "\nconst char* const ${name} = R\"page_script(${source})page_script\";\n")
endforeach()
string(APPEND text "\n}  // namespace rq::page_scripts\n")
file(WRITE "${OUTPUT}" "${text}")
