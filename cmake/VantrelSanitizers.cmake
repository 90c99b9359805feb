# clang links a sanitizer's runtime into executables only; a plug-in module finds it there when
# it is loaded, so in sanitizer builds its link must accept those symbols as undefined (this
# comes after the framework's --no-undefined and so overrides it).
function(vantrel_allow_sanitizer_runtime target)
    if(VANTREL_SANITIZER)
        target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
endfunction()
