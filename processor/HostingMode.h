#pragma once

/** How the hosted plug-in is run: one stereo instance that receives Mid and Side (or left and
    right) on its first two channels, or two mono instances, the first for Mid (or left), the
    second for Side (or right). Saved in the state as the attribute "mode". */
enum HostingMode : int
{
    Stereo = 0,
    DualMono = 1
};

/** Values of the "listen" parameter. */
enum ListenMode : int
{
    ListenBoth = 0,
    ListenMid = 1,
    ListenSide = 2
};
