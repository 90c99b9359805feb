#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product's colours and typeface, shared by the look and feel and the editor's own painting.
// All colours are straight (not premultiplied) 0xAARRGGBB values.

/** The dark palette. `backgroundDeep` completes the record; nothing draws with it. */
struct ThemePalette
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour control;
    juce::Colour text;
    juce::Colour textDim;
    juce::Colour backgroundDeep;
};

/** The one palette of the product. */
inline const ThemePalette themePalette {
    juce::Colour (0xff050507),   // background
    juce::Colour (0xff161617),   // surface
    juce::Colour (0xff2f3038),   // control
    juce::Colour (0xffeeeff4),   // text
    juce::Colour (0xff888b99),   // textDim
    juce::Colour (0xff050507),   // backgroundDeep
};

inline const juce::Colour accentColour        { 0xff161cfc };
inline const juce::Colour alertOutlineColour  { 0xff474853 };
inline const juce::Colour fieldColour         { 0xff0e0f14 };
inline const juce::Colour trackColour         { 0xff2e2f37 };
inline const juce::Colour buttonOutlineColour { 0xff8a8b95 };
inline const juce::Colour warningColour       { 0xffe8a33a };
inline const juce::Colour menuColour          { 0xff28282c };
inline const juce::Colour glassMenuColour     { 0xff1f1f22 };
inline const juce::Colour menuHighlightColour { 0xff0a64d8 };
inline const juce::Colour switchOnColour      { 0xff30d158 };

/** The typeface of every text the plug-in draws itself, requested by family name from the
    installed fonts. styleFlags is juce::Font::plain or juce::Font::bold. */
juce::Font mulishFont (float height, int styleFlags = juce::Font::plain);
