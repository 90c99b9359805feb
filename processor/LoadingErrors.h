#pragma once

/** The error texts of a load that fails in the processor itself, as the status line shows them
    after the plug-in's name. (Errors of the framework's hosting are shown as it words them.) */
namespace loadingerrors
{
    /// the format gave no instance and no reason
    inline constexpr const char* couldNotBeLoaded = "could not be loaded";
    /// Stereo: no main buses of 2 in and 2 out
    inline constexpr const char* noStereoLayout = "has no stereo in, stereo out layout (try Dual mono)";
    /// Dual mono: none of 1/1, 1/2 and 2/2
    inline constexpr const char* noMonoOrStereoLayout = "has no mono or stereo layout";
    /// a layout taken, but its main buses too small
    inline constexpr const char* noUsableInputAndOutput = "has no usable input and output";
}
