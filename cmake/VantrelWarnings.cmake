# Warnings for the project's own sources. JUCE's module sources are compiled with the
# framework's own flags; its headers are included as system headers where possible.
set(VANTREL_WARNING_FLAGS -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

function(vantrel_set_warnings target)
    target_compile_options(${target} PRIVATE ${VANTREL_WARNING_FLAGS})
endfunction()

# For a plug-in target, whose framework module sources must keep the framework's own flags: the
# warnings go on the given sources only.
function(vantrel_set_source_warnings)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${VANTREL_WARNING_FLAGS}")
endfunction()
