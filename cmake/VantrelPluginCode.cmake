# Programs that exercise the plug-in (tests, benchmarks) link its shared-code library, so they
# run exactly the shipped code with the same compile definitions.
function(vantrel_use_plugin_code target)
    target_link_libraries(${target} PRIVATE VantrelPlugin)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:VantrelPlugin,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:VantrelPlugin,COMPILE_DEFINITIONS>)
    vantrel_set_warnings(${target})
endfunction()
