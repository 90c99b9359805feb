# The framework settings of every plug-in built here (the product and the test fixture): only
# whether it hosts VST3 plug-ins differs.
function(vantrel_set_framework_definitions target hosts_vst3)
    if(hosts_vst3)
        set(plugin_host_vst3 1)
    else()
        set(plugin_host_vst3 0)
    endif()
    target_compile_definitions(${target} PUBLIC
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=${plugin_host_vst3}
        JUCE_PLUGINHOST_AU=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_FLAC=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        VANTREL_CHECK_THREADS=$<BOOL:${VANTREL_CHECK_THREADS}>)
endfunction()
