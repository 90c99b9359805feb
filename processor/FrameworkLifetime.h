#pragma once

/** Keeps the framework inside this plug-in module running, and the module itself loaded, until
    the process ends. Called by every processor that a plug-in wrapper creates.

    The framework's VST3 hosting ends every module it opened (its exit function, then closing it)
    when the framework shuts down, which happens when the last instance of this plug-in goes. A
    hosted module that the host also uses directly, and whose exit function tears down its
    globals whatever its entry count (as Debian's zam-plugins modules do), then crashes the host
    when the host next creates it. Shutting down only as the process exits means a module opened
    here is never ended before the process ends. */
void keepFrameworkUntilProcessEnds();

/** Called whenever a hosted instance has been created: the process then holds a module opened
    through this plug-in's hosting. When the process exits, the framework kept alive here is then
    left running down with the process rather than shut down: shutting it down ends every module it
    opened, and by then such a module's own static objects may already be gone, so its exit
    function would crash the exiting host. */
void noteHostedModuleOpened();
