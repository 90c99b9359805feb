/*
 * Draws popup menus at an enlarged scale and, when asked, as glass over a blurred picture of the
 * host component. The work is spread over three calls: makeMenuOptions stores the picture and sets
 * the menu's parent, preparePopupMenuWindow notes the window, and the background painter combines
 * the two. If any of these pieces is missing, the base class's plain panel is drawn instead. Item
 * and header painting apply menuScale to the base look's measurements.
 */
#include "lookandfeel/GlassMenuLnf.h"

GlassMenuLnf::~GlassMenuLnf()
{
    menuWindow = nullptr;
    backdrop = {};
}

juce::PopupMenu::Options GlassMenuLnf::makeMenuOptions (juce::Component* target, bool withBackdrop)
{
    juce::PopupMenu::Options options;

    if (target != nullptr)
        options = options.withTargetComponent (target);

    // A menu opened without a backdrop gets no parent here and leaves an earlier picture stored;
    // the background painter tells the two kinds apart by the parent.
    if (withBackdrop && hostComponent != nullptr)
    {
        // Taken once per opening, so painting only stretches the stored picture.
        const auto capture = hostComponent->createComponentSnapshot (hostComponent->getLocalBounds(), true, 1.0f);
        // The capture is made before the menu becomes a child of the host, so this menu can't
        // appear in its own backdrop.
        backdrop = blurImageForGlass (capture);
        options = options.withParentComponent (hostComponent);
    }

    return options;
}

void GlassMenuLnf::preparePopupMenuWindow (juce::Component& newWindow)
{
    // The background painter is given only a size, so it needs this pointer to find where the
    // window lies over the host.
    menuWindow = &newWindow;
}

bool GlassMenuLnf::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&)
{
    return false;
}

void GlassMenuLnf::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                       const juce::PopupMenu::Options& options)
{
    auto* window = menuWindow.getComponent();

    if (backdrop.isNull() || window == nullptr || hostComponent == nullptr || options.getParentComponent() == nullptr)
    {
        drawPopupMenuBackground (g, width, height);
        return;
    }

    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f));
    const auto corner = 9.0f;

    // The stretched backdrop is placed so that it shows the part of the host behind the window.
    const auto offset = hostComponent->getLocalPoint (window, juce::Point<float>());

    {
        // The clip must end with this block, or it would also cut the panel and outline drawn
        // afterwards.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (box, corner);
        g.reduceClipRegion (clip);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // For a window at (200, 120) in the host, the picture starts at (-200, -120) at full host
        // size, so the window's top left corner shows the host's point (200, 120).
        g.drawImage (backdrop,
                     juce::Rectangle<float> (-offset.x, -offset.y, (float) hostComponent->getWidth(), (float) hostComponent->getHeight()),
                     juce::RectanglePlacement::stretchToFit);
    }

    // At 0.72 the tint lets 28 percent of the picture through.
    drawGlassPanel (g, box, corner, glassMenuColour, 0.72f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (box, corner, 0.5f);
}

void GlassMenuLnf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                      bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                      bool hasSubMenu, const juce::String& text, const juce::String&,
                                      const juce::Drawable*, const juce::Colour*)
{
    drawScaledPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text, menuScale, true);
}

void GlassMenuLnf::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName)
{
    const auto inset = juce::roundToInt (12.0f * menuScale);

    g.setColour (palette->textDim);
    g.setFont (mulishFont (11.5f * menuScale));
    g.drawText (sectionName,
                juce::Rectangle<int> (area.getX() + inset, area.getY(), juce::jmax (0, area.getWidth() - 2 * inset), area.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::Font GlassMenuLnf::getPopupMenuFont()
{
    return mulishFont (13.0f * menuScale);
}

void GlassMenuLnf::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight)
{
    // With a standard height of 20 a separator is 2 high, and with none it is 10; scaling below
    // makes that 12, and the width 60.
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
    }
    else
    {
        auto font = getPopupMenuFont();

        if (standardMenuItemHeight <= 0)
        {
            idealHeight = juce::roundToInt (font.getHeight() * 1.3f);
        }
        else
        {
            idealHeight = standardMenuItemHeight;

            if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
                font.setHeight ((float) standardMenuItemHeight / 1.3f);
        }

        // One item height is added at each side of the text. With a standard height of 20 and text
        // measuring 100, the item is 140 by 20 here and 168 by 24 after scaling by 1.2.
        idealWidth = font.getStringWidth (text) + 2 * idealHeight;
    }

    // The font above is already scaled, so the scale enters item sizes twice; this is the
    // product's menu look.
    idealWidth = juce::roundToInt ((float) idealWidth * menuScale);
    idealHeight = juce::roundToInt ((float) idealHeight * menuScale);
}
