# Writes one tool's man page, compressed as Debian installs them:
#   cmake -DTOOL=path -DNAME=name -DDESCRIPTION=text -DVERSION=x.y
#         -DHELP2MAN=path -DGZIP=path -DSECTIONS=file.h2m -DOUTPUT=name.1.gz
#         -P man-page.cmake
# The page is help2man's reading of `TOOL --help`, the sections of SECTIONS,
# and, for a tool with commands, each command's own --help under COMMANDS.

# Text shown as it is in the page: roff's escape character and control
# characters at the start of a line made harmless.
function(roff_literal text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE overview RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed (${status})")
endif()

# The commands as the overview lists them: the first word of each line of
# the block under "commands:" (or "Subcommands:").
set(commands)
set(in_block FALSE)
string(REPLACE "\n" ";" lines "${overview}")
foreach(line IN LISTS lines)
  if(line MATCHES "^[Ss]?[Uu]?[Bb]?[Cc]ommands:[ ]*$")
    set(in_block TRUE)
  elseif(in_block AND line MATCHES "^  +([a-z][a-z0-9-]*)")
    list(APPEND commands ${CMAKE_MATCH_1})
  elseif(in_block)
    set(in_block FALSE)
  endif()
endforeach()

set(work ${OUTPUT}.d)
file(MAKE_DIRECTORY ${work})
set(includes --include=${SECTIONS})
if(commands)
  set(include_file ${work}/commands.h2m)
  list(APPEND includes --include=${include_file})
  file(WRITE ${include_file} "[COMMANDS]\n")
  foreach(command IN LISTS commands)
    execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${TOOL} ${command} --help failed (${status})")
    endif()
    roff_literal("${text}" text)
    file(APPEND ${include_file} ".SS ${command}\n.nf\n${text}.fi\n")
  endforeach()
endif()

set(page ${work}/${NAME}.1)
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 "--name=${DESCRIPTION}" "--version-string=${NAME} ${VERSION}"
          "--source=vorev ${VERSION}" "--manual=User Commands" ${includes}
          --output=${page} ${TOOL}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${TOOL} (${status})")
endif()

# gzip -n: no name or time stamp inside, so the same page compresses to the
# same bytes.
execute_process(COMMAND ${GZIP} -9n --stdout ${page} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${page} (${status})")
endif()
