# Writes a manual page from a program's own --help, so the two never disagree.
#   cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DVERSION=... -DEXTRA=... -DOUT=...
#         [-DSUBCOMMANDS=ON] -P ManPage.cmake
# SUBCOMMANDS: the help's "commands:" lines ("  NAME COMMAND ...") are each asked for their own
# --help, which becomes a subsection of COMMANDS. EXTRA is a troff fragment appended as it is
# (FILES, ENVIRONMENT, SEE ALSO).

function(run_help out)
    execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc
                    ERROR_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} --help failed (${rc})")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Preformatted troff: backslashes and leading dots or quotes made literal, hyphens as minus signs.
function(as_troff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

run_help(help)
string(TOUPPER "${NAME}" title)
# The usage lines come first in the help; the rest describes.
string(REGEX MATCH "^usage:[^\n]*\n(       [^\n]*\n)*" usage "${help}")
string(LENGTH "${usage}" usage_length)
string(SUBSTRING "${help}" ${usage_length} -1 description)
string(REGEX REPLACE "(^|\n)usage: " "\\1" usage "${usage}")
string(REGEX REPLACE "(^|\n)       " "\\1" usage "${usage}")
string(REGEX REPLACE "^\n+" "" description "${description}")

as_troff(usage_troff "${usage}")
as_troff(description_troff "${description}")
set(page ".TH ${title} 1 \"\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH SYNOPSIS\n${usage_troff}")
string(APPEND page ".SH DESCRIPTION\n${description_troff}")

if(SUBCOMMANDS)
    string(APPEND page ".SH COMMANDS\n")
    string(REGEX MATCHALL "\n  ${NAME} [a-z]+" lines "${help}")
    foreach(line ${lines})
        string(REGEX REPLACE "^\n  ${NAME} " "" command "${line}")
        run_help(command_help ${command})
        as_troff(command_troff "${command_help}")
        string(APPEND page ".SS ${command}\n${command_troff}")
    endforeach()
endif()

if(EXTRA)
    file(READ ${EXTRA} extra)
    string(APPEND page "${extra}")
endif()
file(WRITE ${OUT} "${page}")
