# Builds libvctool.a from the library's objects, as a C library is built: one
# member per part (the decoder, the encoder, the converters, the kernels of
# each module, ...), so that a static link takes only the members of the
# calls a program makes. Each member is one partial link of its objects in
# which every symbol is made local but
#   - the C API's, vctool_*;
#   - the internal names that another member refers to or defines too, which
#     stay global under the reserved prefix vctool__ (vctool__ followed by
#     the name the compiler gave), the same in every member;
# so that no name of the library can clash with one of the program's.
#
#   cmake -DMANIFEST=<file> -DOUTPUT=<archive> -DWORK=<folder> -DLINKER=<ld>
#         -DOBJCOPY=<objcopy> -DNM=<nm> -DAR=<ar> [-DUNPLACED=<file>] -P joinstatic.cmake
# Each line of the manifest is "<member> <object>|<object>|... [<root>|...]".
# A member with roots holds only what they reach of its objects (a partial
# link that drops every section they do not reach): so one object that holds
# the decoder's kernels and the encoder's gives a member for each. What both
# reach is then in both, each member with a copy of its own: such objects
# hold only constant data and code.
cmake_minimum_required(VERSION 3.25)
foreach(var MANIFEST OUTPUT WORK LINKER OBJCOPY NM AR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "joinstatic.cmake needs -D${var}=...")
  endif()
endforeach()

# The names of the symbols nm lists with the given options.
function(vc_symbols object variable)
  execute_process(COMMAND ${NM} ${ARGN} ${object} OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} ${ARGN} ${object} failed")
  endif()
  string(REGEX REPLACE "\n$" "" out "${out}")
  set(names "")
  if(NOT out STREQUAL "")
    string(REPLACE "\n" ";" lines "${out}")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[^ \t]+$" name "${line}")
      list(APPEND names ${name})
    endforeach()
  endif()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# The names of the symbols an object defines strongly: of any type nm shows
# but the weak ones (W, V).
function(vc_strong_symbols object variable)
  execute_process(COMMAND ${NM} -g --defined-only ${object} OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} -g --defined-only ${object} failed")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES " ([A-UX-Za-uxz]) ([^ ]+)$")
      list(APPEND names ${CMAKE_MATCH_2})
    endif()
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

function(vc_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed: ${command}")
  endif()
endfunction()

# Objects of the layers that no part takes, when the build names them.
if(DEFINED UNPLACED)
  file(READ ${UNPLACED} unplaced)
  if(NOT unplaced STREQUAL "")
    message(FATAL_ERROR "Objects in no member of ${OUTPUT} (CMakeLists.txt, vc_static_members): ${unplaced}")
  endif()
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${MANIFEST} lines)
set(members "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([a-z0-9-]+) ([^ ]+)( ([^ ]+))?$")
    message(FATAL_ERROR "${MANIFEST}: malformed line '${line}'")
  endif()
  set(member ${CMAKE_MATCH_1})
  string(REPLACE "|" ";" objects "${CMAKE_MATCH_2}")
  string(REPLACE "|" ";" roots "${CMAKE_MATCH_4}")
  set(joined ${WORK}/${member}-joined.o)
  vc_run(${LINKER} -r -o ${joined} ${objects})
  vc_symbols(${joined} defined -g --defined-only)
  # The roots its objects hold: none in a part with nothing in it (the x86
  # kernels of a build without them).
  set(kept "")
  foreach(root IN LISTS roots)
    if(root IN_LIST defined)
      list(APPEND kept -u ${root})
    endif()
  endforeach()
  if(NOT defined OR (roots AND NOT kept))
    continue()
  endif()
  if(kept)
    vc_run(${LINKER} -r --gc-sections ${kept} -o ${joined} ${objects})
    vc_symbols(${joined} defined -g --defined-only)
  endif()
  vc_symbols(${joined} undefined -u)
  set(defined_${member} ${defined})
  set(undefined_${member} ${undefined})
  set(roots_${member} ${roots})
  set(local_${member} "")
  list(APPEND members ${member})
endforeach()

# The internal names that cross members: defined in one and referred to in
# another, or weak and defined in several (the linker then keeps one). A
# name defined strongly in several members is a copy in members with roots:
# global in the one whose root it is, if any, and local in the others.
# (Instrumented builds keep every variable of an object, so each of its
# members holds the other's roots too.)
set(crossing "")
set(strong_copies "")
foreach(member IN LISTS members)
  vc_strong_symbols(${WORK}/${member}-joined.o strong_${member})
endforeach()
foreach(member IN LISTS members)
  foreach(name IN LISTS defined_${member})
    if(name MATCHES "^vctool_" OR name IN_LIST crossing OR name IN_LIST strong_copies)
      continue()
    endif()
    set(referred OFF)
    set(copies "")
    foreach(other IN LISTS members)
      if(other STREQUAL member)
        continue()
      endif()
      if(name IN_LIST undefined_${other})
        set(referred ON)
      endif()
      if(name IN_LIST defined_${other})
        list(APPEND copies ${other})
      endif()
    endforeach()
    set(strong OFF)
    foreach(holder IN LISTS member copies)
      if(name IN_LIST strong_${holder})
        set(strong ON)
      endif()
    endforeach()
    if(copies AND strong)
      set(owner "")
      foreach(holder IN LISTS member copies)
        if(name IN_LIST roots_${holder})
          set(owner ${holder})
        endif()
      endforeach()
      if(referred AND NOT owner)
        message(FATAL_ERROR "${name} is defined in the members ${member} ${copies} and referred to by others")
      endif()
      list(APPEND strong_copies ${name})
      foreach(holder IN LISTS member copies)
        if(NOT holder STREQUAL owner)
          list(APPEND local_${holder} ${name})
        endif()
      endforeach()
      if(owner)
        list(APPEND crossing ${name})
      endif()
    elseif(referred OR copies)
      list(APPEND crossing ${name})
    endif()
  endforeach()
endforeach()
set(finished "")
foreach(member IN LISTS members)
  # The names of crossing ones that stay local in this member keep the
  # compiler's name, and so are made local with the rest.
  set(renames "")
  foreach(name IN LISTS crossing)
    if(NOT name IN_LIST local_${member})
      string(APPEND renames "${name} vctool__${name}\n")
    endif()
  endforeach()
  file(WRITE ${WORK}/${member}-renames.txt "${renames}")
  set(object ${WORK}/vctool-${member}.o)
  vc_run(${OBJCOPY} --redefine-syms=${WORK}/${member}-renames.txt --wildcard --keep-global-symbol=vctool_*
         ${WORK}/${member}-joined.o ${object})
  list(APPEND finished ${object})
endforeach()
file(REMOVE ${OUTPUT})
vc_run(${AR} rcsD ${OUTPUT} ${finished})
