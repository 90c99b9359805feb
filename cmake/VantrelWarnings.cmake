# Warnings for the project's own sources. JUCE's module sources are compiled with the
# framework's own flags; its headers are included as system headers where possible.
function(vantrel_set_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra
        $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
endfunction()

